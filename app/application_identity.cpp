#include "app/application_identity.h"

#include <QApplication>
#include <QDir>
#include <QIcon>

namespace {

// Every size drawn into the icons resource; Qt reads each file's size
// itself and hands the window manager the whole set.
QIcon applicationIcon()
{
    QIcon icon;
    const QDir icons(QStringLiteral(":/icons"));
    for (const QString& file : icons.entryList(QDir::Files))
        icon.addFile(icons.filePath(file));
    return icon;
}

} // namespace

void setApplicationIdentity()
{
    QApplication::setApplicationName(QStringLiteral("Velquin"));
    // On Wayland the compositor matches windows to the desktop entry (and
    // so to its icon) by this name.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(applicationId));
    QApplication::setWindowIcon(applicationIcon());
}
