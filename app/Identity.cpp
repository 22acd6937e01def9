// SPDX-License-Identifier: MIT
#include "Identity.h"

#include <QApplication>
#include <QBitmap>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <string>
#include <string_view>

#include "Resources.h"
#include "Version.h"

// Sets the application's name, version and icon, and turns the command line into a CommandLine
// before an application object exists. ReadCommandLine walks the words once and leaves early
// through Answer, which prints a text to standard output, or Refuse, which writes to standard
// error; both set an exit status, while a line read to its end keeps -1. The version comes from
// one macro, so the application and the printed text agree.
QString VostrelVersion() {
    return QStringLiteral(VOSTREL_VERSION);
}

void SetApplicationIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("Vostrel"));
    QCoreApplication::setApplicationVersion(VostrelVersion());
    QGuiApplication::setDesktopFileName(QStringLiteral("vostrel"));
    try {
        const QImage wheel = vostrel::LoadAutoPicture();
        QPixmap pixmap = QPixmap::fromImage(wheel);
        // The picture's bottom-left colour is its background.
        const QColor clear = wheel.pixelColor(0, wheel.height() - 1);
        // MaskInColor makes every pixel of exactly this colour transparent, wherever it lies in
        // the picture.
        pixmap.setMask(pixmap.createMaskFromColor(clear, Qt::MaskInColor));
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("vostrel"), QIcon(pixmap)));
    } catch (const std::exception&) {
        // Without its picture the program runs with the desktop's default icon.
    }
}

QString VersionText() {
    return QStringLiteral("vostrel ") + VostrelVersion();
}

QString HelpText() {
    return QStringLiteral(
        "Usage: vostrel [options] [FILE.rdat]\n"
        "Simulates two betting systems on the even-money chances of single-zero roulette.\n"
        "With a statistics file, the statistics window opens showing its counts.\n"
        "\n"
        "Options:\n"
        "  --study        Open the Study window alone: many evenings played at once.\n"
        "  -h, --help     Show this help and exit.\n"
        "  -V, --version  Show the version and exit.\n"
        "\n"
        "In the main window, Ctrl+T or the context menu opens the Study window.\n");
}

namespace {

// The toolkit's own options (with one dash or two), which it takes from the command line when
// the application object is made. Those here take a value, as the next word or after '='.
constexpr std::string_view kToolkitValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "qmljsdebugger"};
constexpr std::string_view kToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// A word as it can safely stand in a message: bytes that are not printable ASCII as \xNN, and
// cut after 200 bytes.
std::string Printable(std::string_view word) {
    std::string out;
    for (std::size_t i = 0; i < word.size() && i < 200; ++i) {
        // Unsigned, because a negative char would give a negative index into kHex below.
        const auto c = static_cast<unsigned char>(word[i]);
        // The backslash is escaped too, so a typed \x0a cannot be mistaken for an escaped newline.
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            out += static_cast<char>(c);
        } else {
            constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            // High half first: 0xe9 gives 14 and 9, written "e9".
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    // The limit counts bytes of the word, not of the result, which can reach four times 200 plus
    // the dots.
    if (word.size() > 200) {
        out += "...";
    }
    return out;
}

CommandLine Refuse(const std::string& message) {
    std::fprintf(stderr, "vostrel: %s (see --help)\n", message.c_str());
    return CommandLine{2, {}};
}

CommandLine Answer(const QString& text) {
    // The text may only reach the buffer here, so a failed write can first show at the flush
    // below.
    std::fputs(text.toLocal8Bit().constData(), stdout);
    // A help or version text that cannot be written is a failure.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "vostrel: cannot write the output: %s\n", std::strerror(errno));
        return CommandLine{1, {}};
    }
    return CommandLine{0, {}};
}

template <std::size_t N> bool Holds(const std::string_view (&names)[N], std::string_view name) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

} // namespace

CommandLine ReadCommandLine(int argc, char** argv) {
    CommandLine line;
    // Cleared by "--", after which "-h" is a file name.
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (options && word == "--") {
            options = false;
        } else if (options && (word == "-h" || word == "--help")) {
            // Returns at once: later words go unread, but a bad word before this one has already
            // been refused.
            return Answer(HelpText());
        } else if (options && (word == "-V" || word == "--version")) {
            // HelpText ends with its own newline, VersionText does not.
            return Answer(VersionText() + QLatin1Char('\n'));
        } else if (options && word == "--study") {
            line.study = true;
        } else if (options && word.size() > 1 && word[0] == '-') {
            // Drops one or two dashes; a lone "-" never gets here and counts as a file name.
            std::string_view name = word.substr(word.rfind("--", 0) == 0 ? 2 : 1);
            const std::size_t equals = name.find('=');
            const bool inlineValue = equals != std::string_view::npos;
            // "--style=fusion" leaves "style"; without '=', npos keeps the whole name.
            name = name.substr(0, equals);
            if (Holds(kToolkitValueOptions, name)) {
                // The increment steps over the value, so "-style fusion" does not take "fusion"
                // for the file.
                if (!inlineValue && ++i >= argc) {
                    return Refuse("option '" + Printable(word) + "' needs a value");
                }
            } else if (!Holds(kToolkitFlags, name) || inlineValue) {
                // Also reached by a known flag given a value, such as "-reverse=1".
                return Refuse("unknown option '" + Printable(word) + "'");
            }
        } else if (line.file.isEmpty()) {
            line.file = QFile::decodeName(argv[i]);
            // An empty name means "no file yet", so accepting one would let a second file through.
            if (line.file.isEmpty()) {
                return Refuse("the file name is empty");
            }
        } else {
            return Refuse("unexpected argument '" + Printable(word) +
                          "': one statistics file at most");
        }
    }
    // Checked after the loop, so the order of the two does not matter.
    if (line.study && !line.file.isEmpty()) {
        return Refuse("--study opens the Study window alone; a statistics file cannot be given "
                      "with it");
    }
    return line;
}
