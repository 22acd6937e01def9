// SPDX-License-Identifier: MIT
#pragma once
// TForm2: the statistics window. It shows the engine's count rows in three colour grids (the
// six chances, numbers 0-18, numbers 19-36) and loads and saves them as an "rdat" file. Created
// hidden at start-up; the main window's "Statistics" button shows it without blocking, and
// closing it only hides it. Like the main window it has a fixed size.

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "CountRows.h"
#include "PosixFileSystem.h"
#include "StatisticsFile.h"

namespace Ui {
class TForm2;
}
namespace vostrel {
class Engine;
class TMgrid;
} // namespace vostrel

class QFileDialog;
class QPushButton;

class TForm2 : public QWidget {
    Q_OBJECT

  public:
    // A window that shows no engine until SetEngine is called; Load and Save do nothing then.
    explicit TForm2(QWidget* parent = nullptr);
    // A window that shows (and loads into) the given engine, which must outlive it.
    explicit TForm2(vostrel::Engine& engine, QWidget* parent = nullptr);
    ~TForm2() override;

    // The engine whose counts the window shows and into which Load writes; not owned. Shows its
    // counts at once.
    void SetGame(vostrel::Engine* engine);
    vostrel::Engine* Game() const { return engine_; }

    // Brings the count cells to the engine's counts. Cheap when nothing changed (one generation
    // compare) and otherwise sets only the cells whose text changed, so only those repaint. Works
    // whether the window is shown or hidden.
    void RefreshFromEngine();
    // How many cells the last refreshes changed in total (for the benchmark and tests).
    std::uint64_t CellsSet() const { return cellsSet_; }

    // The grids, the buttons and the two file dialogs.
    vostrel::TMgrid* Mgrid1() const;
    vostrel::TMgrid* Mgrid2() const;
    vostrel::TMgrid* Mgrid3() const;
    QPushButton* Button1() const;
    QPushButton* Button2() const;
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* SaveDialog1 = nullptr;

    // --- Handlers --------------------------------------------------------------------------
    void FormCreate();
    void Mgrid1Setting(int ARow, int ACol, int& Fcolor, bool& Bold, bool& Italic, bool& underline);
    // Load.
    void Button1Click();
    // What Load does with the file chosen in its dialog: the counts read before a failure are
    // shown, and the failure goes to the error box.
    void LoadFile(const QString& path);
    // The same for a file named elsewhere than in the dialog (on the command line): the error
    // box names the file, "PATH: message".
    void OpenNamedFile(const QString& path);
    // Save.
    void Button2Click();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    vostrel::TMgrid* GridOf(vostrel::CountGrid g) const;
    // What a count column counts: its header as a subject ("Red", "Number 7") and in words.
    QString CountSubject(const vostrel::TMgrid* grid, int col) const;
    QString CountMeaning(const vostrel::TMgrid* grid, int col) const;
    void Load(const std::string& path);
    void CentreOverParent();

    std::unique_ptr<Ui::TForm2> ui_;
    vostrel::Engine* engine_ = nullptr;
    vostrel::PosixFileSystem files_;

    // What each count cell shows now: an integer, or (when the engine holds verbatim text
    // there) that text.
    struct Shown {
        bool isInt = true;
        std::int32_t value = 0;
        std::string text;
    };
    std::array<Shown, vostrel::CountRows::kCells> shown_{};
    std::uint64_t shownGeneration_ = ~std::uint64_t{0};
    std::uint64_t cellsSet_ = 0;
    bool sizeAdvertised_ = false;
};
