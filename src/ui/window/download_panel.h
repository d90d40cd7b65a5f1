#pragma once

// The download panel ProcessPanel: the warning not to press any button, the instructions for the
// cable and the sign's keypad, the port status, and "Process The Imported Data".

#include <QFrame>
#include <QString>

#include <vector>

class QPushButton;

namespace quarvo {

class Caption;

class DownloadPanel : public QFrame {
    Q_OBJECT
  public:
    // In Frame1, at its designed place.
    explicit DownloadPanel(QWidget* frame1);

    // Label2: the state of the port the download comes through.
    void show_port_status(const QString& status);

    // The designed controls in the order of the Tab key: Process_Data.
    std::vector<QWidget*> focus_order() const;

  signals:
    void process_pressed();  // Process_Data

  private:
    QPushButton* Process_Data = nullptr;
    Caption* Label2 = nullptr;
    Caption* Label1 = nullptr;
    Caption* Label3 = nullptr;
};

}  // namespace quarvo
