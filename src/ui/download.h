#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

namespace quarvo {

// The one title of every window and message box of the application.
inline QString application_title() { return QStringLiteral("quarvo"); }

struct WindowOptions {
#ifdef Q_OS_WIN
    QString data_dir = QStringLiteral("C:/quarvo");
    QString port1 = QStringLiteral("COM1");
    QString port2 = QStringLiteral("COM2");
#else
    QString data_dir = QDir::home().filePath(QStringLiteral("quarvo"));
    QString port1 = QStringLiteral("/dev/ttyS0");
    QString port2 = QStringLiteral("/dev/ttyS1");
#endif
};

// The main window.
class Download : public QWidget {
    Q_OBJECT
public:
    explicit Download(const WindowOptions& options, QWidget* parent = nullptr);

private:
    WindowOptions options_;
};

}  // namespace quarvo
