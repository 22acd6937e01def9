// SPDX-License-Identifier: MIT
#include "Unit2.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFont>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>

#include <memory>
#include <optional>
#include <stdexcept>

#include "AccessiblePixels.h"
#include "Cologrid.h"
#include "Engine.h"
#include "ErrorHandler.h"
#include "Errors.h"
#include "Help.h"
#include "WindowLook.h"
#include "ui_Unit2.h"

using vostrel::CountGrid;
using vostrel::CountRows;
using vostrel::TMgrid;

namespace {

constexpr CountGrid kGrids[3] = {CountGrid::Chances, CountGrid::LowNumbers, CountGrid::HighNumbers};

const char* const kChanceHeaders[6] = {"Red", "Black", "Even", "Odd", "Low", "High"};
// What each chance counts, for tooltips and screen readers.
const char* const kChanceMeanings[6] = {
    "red numbers", "black numbers",   "even numbers (0 is none of them)",
    "odd numbers", "numbers 1 to 18", "numbers 19 to 36"};

// The dialogs' filter: the data files, then all files; the first is selected on opening.
const QString kDataFiles = QStringLiteral("Adat file (*.rdat)");
const QString kAllFiles = QStringLiteral("Minden file (*.*)");

// Qt reads "*.*" as "names with a dot" and, when saving, swaps the typed extension for "*"
// ("counts.rdat" would become "counts.*"). Here it means every file, and the typed name stays.
void MakeAllFilesMeanAll(QFileDialog* dialog) {
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* model = dialog->findChild<QFileSystemModel*>();
    // The name box's text before its latest change.
    auto before = std::make_shared<QString>();
    auto now = std::make_shared<QString>();
    if (edit != nullptr) {
        QObject::connect(edit, &QLineEdit::textChanged, dialog, [before, now](const QString& t) {
            *before = *now;
            *now = t;
        });
    }
    // Sent after the dialog has applied the chosen filter.
    QObject::connect(dialog, &QFileDialog::filterSelected, dialog,
                     [edit, model, before](const QString& filter) {
                         if (filter != kAllFiles) {
                             return;
                         }
                         if (model != nullptr) {
                             model->setNameFilters({QStringLiteral("*")});
                         }
                         if (edit != nullptr && edit->text().endsWith(QLatin1String(".*")) &&
                             !before->endsWith(QLatin1String(".*"))) {
                             edit->setText(*before);
                         }
                     });
}

QFileDialog* MakeDialog(QWidget* parent, QFileDialog::AcceptMode mode, const QString& name) {
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(name);
    // Qt's own dialog, the same on every platform (and one that tests can drive).
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setAcceptMode(mode);
    // Open accepts a typed name of a file that does not exist; the load then reports it.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters({kDataFiles, kAllFiles});
    dialog->selectNameFilter(kDataFiles);
    dialog->setDefaultSuffix(QStringLiteral("rdat"));
    dialog->setSizeGripEnabled(true);
    MakeAllFilesMeanAll(dialog);
    PrepareFileDialog(dialog);
    return dialog;
}

// The path as the operating system spells it. A name the system cannot hold exactly (a NUL,
// a character without bytes of its own) is refused rather than spelt as another file's name.
std::string LocalPath(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    if (bytes.contains('\0')) {
        throw vostrel::FileError(vostrel::kNulInName);
    }
    if (QFile::decodeName(bytes) != path) {
        throw vostrel::FileError(3, "Invalid filename: it holds a character that no file name "
                                    "can hold");
    }
    return bytes.toStdString();
}

} // namespace

TForm2::TForm2(QWidget* parent) : QWidget(parent, Qt::Window), ui_(std::make_unique<Ui::TForm2>()) {
    vostrel::InstallScreenPixelAccessibility();
    setObjectName(QStringLiteral("Form2"));
    ui_->setupUi(this);

    // Of fixed size, as the main window: the grids and buttons stand where the layout puts
    // them, and a smaller window would hide Load and Save.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(size());

    // The windows' font; the grids' is the same sans at 13 pixels.
    setFont(WindowFont());
    QFont gridFont(WindowFont().family());
    gridFont.setPixelSize(13);

    for (TMgrid* grid : {ui_->Mgrid1, ui_->Mgrid2, ui_->Mgrid3}) {
        grid->setFont(gridFont);
        grid->SetFontColor(vostrel::clWindowText);
        grid->SetCtl3D(true);
        grid->SetDoubleBuffered(true);
        grid->SetOnSetting(
            [this](int ARow, int ACol, int& Fcolor, bool& Bold, bool& Italic, bool& underline) {
                Mgrid1Setting(ARow, ACol, Fcolor, Bold, Italic, underline);
            });
        // A long run's counts outgrow the narrow cells: they are narrowed to fit, and cut with
        // an ellipsis only beyond that, never without a sign.
        grid->SetFitText(true);
        grid->SetOnGetCellName([this, grid](int col, int row, QString& name) {
            if (row == 1) {
                name = CountSubject(grid, col) + QStringLiteral(": ") + name;
            }
        });
        grid->SetOnGetCellHint([this, grid](int col, int row, QString& hint) {
            hint = QStringLiteral("Spins of %1").arg(CountMeaning(grid, col));
            if (row == 1) {
                hint += QStringLiteral(": ") + grid->Cell(col, row);
            }
        });
        grid->SetRowNames({QString(), QStringLiteral("Spins")});
    }
    ui_->Button1->setToolTip(QStringLiteral("Load the counts from a statistics file (.rdat)"));
    ui_->Button2->setToolTip(QStringLiteral("Save the counts into a statistics file (.rdat)"));

    OpenDialog1 = MakeDialog(this, QFileDialog::AcceptOpen, QStringLiteral("OpenDialog1"));
    SaveDialog1 = MakeDialog(this, QFileDialog::AcceptSave, QStringLiteral("SaveDialog1"));

    connect(ui_->Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(ui_->Button2, &QPushButton::clicked, this, [this] { Button2Click(); });

    // F1 here too: the rule book.
    auto* rules = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(rules, &QShortcut::activated, this,
            [this] { RunHandler([this] { ShowRuleBook(this); }); });

    FormCreate();
}

TForm2::TForm2(vostrel::Engine& engine, QWidget* parent) : TForm2(parent) {
    SetGame(&engine);
}

TForm2::~TForm2() = default;

TMgrid* TForm2::Mgrid1() const {
    return ui_->Mgrid1;
}
TMgrid* TForm2::Mgrid2() const {
    return ui_->Mgrid2;
}
TMgrid* TForm2::Mgrid3() const {
    return ui_->Mgrid3;
}
QPushButton* TForm2::Button1() const {
    return ui_->Button1;
}
QPushButton* TForm2::Button2() const {
    return ui_->Button2;
}

TMgrid* TForm2::GridOf(CountGrid g) const {
    switch (g) {
    case CountGrid::Chances:
        return ui_->Mgrid1;
    case CountGrid::LowNumbers:
        return ui_->Mgrid2;
    case CountGrid::HighNumbers:
        break;
    }
    return ui_->Mgrid3;
}

QString TForm2::CountSubject(const TMgrid* grid, int col) const {
    if (grid == ui_->Mgrid1) {
        return col >= 0 && col < 6 ? QString::fromLatin1(kChanceHeaders[col]) : QString();
    }
    return QStringLiteral("Number ") + grid->Cell(col, 0);
}

QString TForm2::CountMeaning(const TMgrid* grid, int col) const {
    if (grid == ui_->Mgrid1) {
        return col >= 0 && col < 6 ? QString::fromLatin1(kChanceMeanings[col]) : QString();
    }
    return QStringLiteral("number ") + grid->Cell(col, 0);
}

void TForm2::FormCreate() {
    for (int k = 0; k < 6; ++k) {
        ui_->Mgrid1->SetCell(k, 0, QString::fromLatin1(kChanceHeaders[k]));
        ui_->Mgrid1->SetCell(k, 1, QStringLiteral("0"));
    }
    for (int k = 0; k <= 18; ++k) {
        ui_->Mgrid2->SetCell(k, 0, QString::number(k));
        ui_->Mgrid2->SetCell(k, 1, QStringLiteral("0"));
    }
    for (int k = 0; k <= 17; ++k) {
        ui_->Mgrid3->SetCell(k, 0, QString::number(k + 19));
        ui_->Mgrid3->SetCell(k, 1, QStringLiteral("0"));
    }
    shown_.fill(Shown{});
}

void TForm2::Mgrid1Setting(int ARow, int /*ACol*/, int& Fcolor, bool& Bold, bool& Italic,
                           bool& /*underline*/) {
    Fcolor = vostrel::clBlack;
    if (ARow == 0) {
        Bold = true;
        Italic = true;
    }
}

void TForm2::SetGame(vostrel::Engine* engine) {
    engine_ = engine;
    shownGeneration_ = ~std::uint64_t{0};
    RefreshFromEngine();
}

void TForm2::RefreshFromEngine() {
    if (engine_ == nullptr || engine_->Generation() == shownGeneration_) {
        return;
    }
    shownGeneration_ = engine_->Generation();
    const CountRows& counts = engine_->Counts();
    for (CountGrid g : kGrids) {
        TMgrid* grid = GridOf(g);
        const int first = CountRows::First(g);
        for (int col = 0; col < CountRows::Columns(g); ++col) {
            const int cell = first + col;
            Shown& shown = shown_[static_cast<std::size_t>(cell)];
            if (counts.HoldsInteger(cell)) {
                const std::int32_t value = counts.Value(cell);
                if (shown.isInt && shown.value == value) {
                    continue;
                }
                shown.isInt = true;
                shown.value = value;
                shown.text.clear();
                grid->SetCell(col, 1, QString::number(value));
            } else {
                std::string text = counts.Text(cell);
                if (!shown.isInt && shown.text == text) {
                    continue;
                }
                shown.isInt = false;
                // Loaded texts are single-byte characters.
                grid->SetCell(
                    col, 1, QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
                shown.text = std::move(text);
            }
            ++cellsSet_;
        }
    }
}

namespace {

// The folder of the file last chosen in either dialog, for this run of the program.
QString& LastFolder() {
    static QString folder;
    return folder;
}

// The file chosen in a dialog that opens on the data files, in the folder last used; none when
// it was cancelled.
std::optional<std::string> ChosenFile(QFileDialog* dialog) {
    if (!LastFolder().isEmpty()) {
        dialog->setDirectory(LastFolder());
    }
    dialog->selectNameFilter(kDataFiles);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    const QString chosen = dialog->selectedFiles().front();
    LastFolder() = QFileInfo(chosen).absolutePath();
    return LocalPath(chosen);
}

} // namespace

void TForm2::Button1Click() {
    RunHandler([this] {
        if (const auto path = ChosenFile(OpenDialog1)) {
            Load(*path);
        }
    });
}

void TForm2::LoadFile(const QString& path) {
    RunHandler([&] { Load(LocalPath(path)); });
}

void TForm2::OpenNamedFile(const QString& path) {
    RunHandler([&] {
        try {
            Load(LocalPath(path));
        } catch (const std::exception& e) {
            // Nothing but the message would tell which file of a command line failed.
            throw std::runtime_error(QDir::toNativeSeparators(path).toStdString() + ": " +
                                     e.what());
        }
    });
}

void TForm2::Load(const std::string& path) {
    if (engine_ == nullptr) {
        return;
    }
    // The rows read before a failure stay loaded, so they are shown in either case.
    ShowOnError([&] { engine_->LoadStatistics(files_, path); }, [this] { RefreshFromEngine(); });
    RefreshFromEngine();
}

void TForm2::Button2Click() {
    RunHandler([this] {
        const auto path = ChosenFile(SaveDialog1);
        if (path && engine_ != nullptr) {
            engine_->SaveStatistics(files_, *path);
        }
    });
}

void TForm2::CentreOverParent() {
    QRect over;
    if (QWidget* owner = parentWidget(); owner != nullptr && owner->isVisible()) {
        over = owner->window()->frameGeometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
        over = screen->availableGeometry();
    } else {
        return;
    }
    QRect frame = frameGeometry();
    frame.moveCenter(over.center());
    move(frame.topLeft());
}

void TForm2::showEvent(QShowEvent* event) {
    if (!sizeAdvertised_) {
        sizeAdvertised_ = true;
        // Before the window is mapped, so that the window manager offers no resizing at all.
        AdvertiseFixedSize(this);
    }
    if (!event->spontaneous()) {
        CentreOverParent();
        ui_->Button1->setFocus(Qt::ActiveWindowFocusReason);
    }
    QWidget::showEvent(event);
}
