// SPDX-License-Identifier: MIT
#include "WindowLook.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>

QFont WindowFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    return font;
}

NameOnlyIconProvider::NameOnlyIconProvider() {
    setOptions(DontUseCustomDirectoryIcons);
}

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
    if (info.isRoot()) {
        return icon(Drive);
    }
    return icon(info.isDir() ? Folder : File);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
    if (info.isRoot()) {
        return QFileDialog::tr("Drive");
    }
    if (info.isDir()) {
        return QFileDialog::tr("Folder");
    }
    if (!info.isFile() && info.exists()) {
        return QFileDialog::tr("Special file");
    }
    static const QMimeDatabase mimes;
    const QMimeType mime = mimes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    if (!mime.isDefault()) {
        return mime.comment();
    }
    const QString suffix = info.suffix();
    return suffix.isEmpty() ? QFileDialog::tr("File") : QFileDialog::tr("%1 File").arg(suffix);
}

void PrepareFileDialog(QFileDialog* dialog) {
    // Lives as long as the program (dialogs keep a plain pointer to it) and is never destroyed:
    // its cached icons must not outlive the application object.
    static NameOnlyIconProvider* const provider = new NameOnlyIconProvider;
    dialog->setIconProvider(provider);
    dialog->setOption(QFileDialog::DontResolveSymlinks, true);
    dialog->setFont(WindowFont());
    // The completion list is a window of its own; it goes with the dialog.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
        for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
            if (QAbstractItemView* popup = completer->popup(); popup != nullptr) {
                popup->hide();
            }
        }
    });
    for (QCompleter* completer : dialog->findChildren<QCompleter*>()) {
        if (QAbstractItemView* popup = completer->popup(); popup != nullptr) {
            popup->setFont(WindowFont());
        }
    }
}
