// SPDX-License-Identifier: MIT
// The Study window's fields: read and checked as vostrel-sim reads its options, and the command
// line they make.
#include "StudyWindow.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <string>
#include <utility>
#include <vector>

#include "Cpus.h"
#include "ErrorHandler.h"
#include "Options.h"
#include "RunSettings.h"
#include "StudyWindowShared.h"
#include "UsageError.h"

using vostrel::sim::MonteCarloConfig;
using vostrel::sim::UsageError;

using study_window::Q;

namespace {

// A field's text as the command line reads an option's value; blanks around it are no part of
// the number.
std::string FieldText(const QLineEdit* edit) {
    return edit->text().trimmed().toStdString();
}

// Reads the fields in their order on screen; bad names the first one that is out of range.
MonteCarloConfig ReadFields(const std::vector<std::pair<QLineEdit*, const char*>>& numeric,
                            QLineEdit* spins, QLineEdit* games, QLineEdit* bankroll,
                            QLineEdit* target, QLineEdit* seed, QWidget** bad) {
    MonteCarloConfig c;
    const auto read = [bad](QLineEdit* edit, std::uint64_t lo, std::uint64_t hi,
                            const char* option) {
        try {
            return vostrel::sim::ParseUnsigned(FieldText(edit), lo, hi,
                                               edit->accessibleName().toStdString() + " (" +
                                                   option + ")");
        } catch (const UsageError&) {
            *bad = edit;
            throw;
        }
    };
    for (const auto& [edit, name] : numeric) {
        const vostrel::sim::NumericSetting* n = vostrel::sim::FindNumericSetting(name);
        const std::string option = std::string("--") + n->name;
        c.settings.*(n->field) = static_cast<std::int16_t>(
            read(edit, static_cast<std::uint64_t>(n->range.min),
                 static_cast<std::uint64_t>(n->range.max), option.c_str()));
    }
    c.spinsPerGame = read(spins, 1, vostrel::sim::kMaxSpins, "--spins");
    c.games = read(games, 1, vostrel::sim::kMaxGames, "--games");
    const auto limit = [&](QLineEdit* edit, const char* option) -> std::int64_t {
        if (FieldText(edit).empty()) {
            return 0;
        }
        return static_cast<std::int64_t>(
            read(edit, 1, static_cast<std::uint64_t>(vostrel::sim::kMaxLimit), option));
    };
    c.limits.bankroll = limit(bankroll, "--bankroll");
    c.limits.target = limit(target, "--target");
    c.seed = read(seed, 0, UINT64_MAX, "--seed");
    return c;
}

} // namespace

MonteCarloConfig StudyWindow::Read(QWidget** bad) const {
    MonteCarloConfig c =
        ReadFields({{repeats_, "repeats"}, {startBet_, "start-bet"}, {maxBet_, "max-bet"}}, spins_,
                   games_, bankroll_, target_, seed_, bad);
    c.settings.LowHigh = lowHigh_->isChecked();
    c.settings.EvenOdd = evenOdd_->isChecked();
    c.settings.RedBlack = redBlack_->isChecked();
    c.threads = vostrel::sim::UsableCpus();
    return c;
}

MonteCarloConfig StudyWindow::ReadConfig() const {
    QWidget* bad = nullptr;
    return Read(&bad);
}

void StudyWindow::CheckFields() {
    QWidget* bad = nullptr;
    try {
        Read(&bad);
    } catch (const UsageError& e) {
        const QString message = QString::fromUtf8(e.what());
        if (error_->text() != message) {
            error_->setText(message);
            QAccessibleEvent alert(error_, QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
        }
        commandLine_.clear();
        command_->clear();
        command_->setAccessibleDescription(QString());
        return;
    }
    error_->clear();
    UpdateCommandLine();
}

void StudyWindow::UpdateCommandLine() {
    try {
        const MonteCarloConfig c = ReadConfig();
        const std::vector<std::string> args = vostrel::sim::MonteCarloArguments(c);
        commandLine_ = Q(vostrel::sim::CommandLineText(args));
        // Shown in lines continued with a backslash, as a shell takes them pasted: a line
        // wrapped at a hyphen of "--pairs" or "low-high" would read as part of the command.
        // The run, the seed, the game's settings, the pairs, the limits.
        const auto group = [](const std::string& option) {
            for (const auto& [name, g] :
                 {std::pair{"--seed", 1}, std::pair{"--start-bet", 2}, std::pair{"--max-bet", 2},
                  std::pair{"--repeats", 2}, std::pair{"--pairs", 3}, std::pair{"--bankroll", 4},
                  std::pair{"--target", 4}, std::pair{"--yes", 4}}) {
                if (option == name) {
                    return g;
                }
            }
            return 0;
        };
        QString shown = QStringLiteral("vostrel-sim");
        int line = 0;
        for (const std::string& a : args) {
            if (a.rfind("--", 0) == 0 && group(a) != line) {
                line = group(a);
                shown += QStringLiteral(" \\\n ");
            }
            shown += QLatin1Char(' ') + Q(a);
        }
        command_->setText(shown);
        command_->setAccessibleDescription(commandLine_);
    } catch (const UsageError&) {
        commandLine_.clear();
        command_->clear();
        command_->setAccessibleDescription(QString());
    }
}

void StudyWindow::ShowError(const QString& message, QWidget* field) {
    if (field != nullptr) {
        field->setFocus(Qt::OtherFocusReason);
        if (auto* edit = qobject_cast<QLineEdit*>(field)) {
            edit->selectAll();
        }
    }
    ErrorBox::Show(message);
}
