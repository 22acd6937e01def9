// SPDX-License-Identifier: MIT
#pragma once
// TForm1: the main window. It holds the settings, the displays of the game, the number board, the
// table picture and the two timers; its handlers pass every action to the engine and then show
// the engine's state.

#include <QElapsedTimer>
#include <QKeyCombination>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "Board.h"
#include "Engine.h"
#include "Labels.h"

namespace Ui {
class TForm1;
}

class QLabel;
class QMenu;
class StudyWindow;
class TForm2;
class TDXTimer;
namespace vostrel {
class THotImage;
}

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The statistics window that "Statistics" shows; not owned. It is given this window's engine
    // and from then on follows it with every refresh, shown or hidden.
    void SetForm2(TForm2* form2);
    // Shows the window as the program starts: centred, and active, so that the keyboard
    // reaches it also where no window manager hands it the focus.
    void ShowAtStart();
    TForm2* Form2() const { return form2_; }

    // The Study window, made on first use as a window of this one.
    StudyWindow* Study();
    // Opens the Study window with this window's settings: kStudyKey, or "Study..." in the
    // context menu of the window and of the table.
    void OpenStudy();
    static constexpr QKeyCombination kStudyKey{Qt::CTRL, Qt::Key_T};
    // The actions of the window's context menu: Study, the rule book and About.
    void FillContextMenu(QMenu& menu);
    // Shows the rule book (F1, or "Rules of the game" in the context menu).
    void OpenRuleBook();
    static constexpr QKeyCombination kRuleBookKey{Qt::Key_F1};

    vostrel::Engine& Game() { return engine_; }
    const vostrel::Engine& Game() const { return engine_; }

    // The spin timer and the repeat timer of Back/Forward.
    TDXTimer* DXTimer1 = nullptr;
    QTimer* Timer1 = nullptr;
    // The Tag of the navigation button held down: 0 none, 1 "Back", 2 "Forward".
    int HeldButton = 0;

    // --- Handlers --------------------------------------------------------------------------
    void FormCreate();
    void SpeedButton1Click();
    void Edit1Change();
    void Button1Click();
    void Edit3Change();
    void Button2Click();
    // "Back" (Tag 1) or, for any other sender, "Forward".
    void Button3Click(QObject* Sender);
    // A mouse button going down or up on "Back" or "Forward" (any button): holding one repeats
    // its step, first after 800 ms, then every 100 ms.
    void Button3MouseDown(QObject* Sender);
    void Button3MouseUp(QObject* Sender);
    void Timer1Timer();
    // The spin step: a drawn number when Sender is set, else LagCount is the number to play.
    void DXTimer1Timer(QObject* Sender, int LagCount);
    // A click on a number of the table: one spin with that number.
    void HotImage1Click();
    void Mgrid1Setting(int ARow, int ACol, int& Fcolor, bool& Bold, bool& Italic, bool& underline);

    // --- Showing the engine ------------------------------------------------------------------
    // While spins come faster than the screen shows them, the widgets follow the engine at most
    // once a frame; EverySpin refreshes after every spin instead (for comparison runs).
    enum class RefreshMode { Coalesced, EverySpin };
    void SetRefreshMode(RefreshMode mode) { refreshMode_ = mode; }
    // Brings every display to the engine's state now.
    void RefreshDisplays();
    // True when every display shows the engine's current state.
    bool DisplaysCurrent() const { return shownGeneration_ == engine_.Generation(); }
    // How many times the widgets were brought up to date (for the benchmark).
    std::uint64_t RefreshCount() const { return refreshCount_; }
    // How many times the settings were copied from the controls.
    std::uint64_t SettingsSyncCount() const { return settingsSyncs_; }

    static constexpr int kFrameMs = 16;

  protected:
    void showEvent(QShowEvent* event) override;
    // The mouse buttons on "Back" and "Forward", for the repeat.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Automatic spins on or off, with the bet controls that they lock.
    void SetAuto(bool down);
    void ShowAutoPicture();
    void LoadTable();
    // Puts the table's highlight on the engine's latest number, or takes it off for none.
    void ShowHighlight();
    // Runs one handler: an error goes to the application's error box, then the displays show
    // whatever state the handler reached.
    void Run(const std::function<void()>& handler);
    // Copies every setting from the controls into the engine.
    void SyncSettings();
    void AfterSpin();
    void ShowBoard();
    void ShowContextMenu(QWidget* on, const QPoint& at);
    void ApplyToolTips();

    std::unique_ptr<Ui::TForm1> ui_;
    StudyWindow* study_ = nullptr;
    vostrel::Engine engine_;
    TForm2* form2_ = nullptr;

    std::array<QLabel*, vostrel::kLabelCount> labels_{};
    std::array<std::int64_t, vostrel::kLabelCount> shownValues_{};
    char shownStatusKind_ = 0;
    vostrel::Board shownBoard_;
    std::uint64_t shownGeneration_ = ~std::uint64_t{0};
    std::uint64_t refreshCount_ = 0;
    std::uint64_t settingsSyncs_ = 0;
    bool firstRefresh_ = true; // the first refresh writes every display
    // The number whose field the engine last had highlighted (-1 none), and whether a spin, a
    // navigation step or a Reset has set the highlight again since: the mouse shares the
    // highlight, so the same number is highlighted anew after every such action.
    int shownHighlight_ = -1;
    bool highlightDue_ = false;

    RefreshMode refreshMode_ = RefreshMode::Coalesced;
    QTimer frameTimer_;        // catches the displays up within a frame of the last spin
    QElapsedTimer sinceShown_; // time since the last refresh
    bool centred_ = false;
};
