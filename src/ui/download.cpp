#include "ui/download.h"

#include <QApplication>
#include <QPushButton>

namespace quarvo {

Download::Download(const WindowOptions& options, QWidget* parent)
    : QWidget(parent), options_(options) {
    setObjectName(QStringLiteral("Download"));
    setWindowTitle(QStringLiteral("Download Remote Sign Data"));
    setFixedSize(712, 521);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Command1"));
    close->setGeometry(640, 488, 61, 21);
    connect(close, &QPushButton::clicked, qApp, &QApplication::quit);
}

}  // namespace quarvo
