#pragma once

// The hidden labels of the window: on the window itself, behind Frame1 and never shown. Data1 binds
// each of them to a field of Summary, and the summary of a batch writes its row through them.

#include <array>

class QWidget;

namespace quarvo {

class Caption;
class DataSource;

// A summary label and the field of Summary that Data1 binds it to.
struct SummaryLabel {
    const char* label;
    const char* field;
};
inline constexpr std::array<SummaryLabel, 28> summary_labels = {{
    {"aBatch_Number", "Batch_Number"},
    {"aPosted_Limit", "Posted_Limit"},
    {"aNumber_Under", "Number_Under"},
    {"aNumber_Over", "Number_Over"},
    {"aAverage_Over", "Averge_Over"},
    {"aMin_Speed", "Min_Speed"},
    {"aMax_Speed", "Max_Speed"},
    {"aAverage_Speed", "Average_Speed"},
    {"aPace_Low", "Pace_Low"},
    {"aPace_High", "Pace_High"},
    {"aPace_Total", "Pace_Total"},
    {"aTotal_Vehicles", "Total_Vehicles"},
    {"aPace_Percent", "Pace_Percent"},
    {"a85th_Percentile", "85th_Percentile"},
    {"aTotal_Approach", "Total_Approach"},
    {"aTotal_Receeding", "Total_Receeding"},
    {"aTotal_question", "Total_Unknown"},
    {"aTotal_Time", "Total_Time"},
    {"aStart_Time", "Start_Time"},
    {"aStop_Time", "Stop_Time"},
    {"aStart_Date", "Start_Date"},
    {"aStop_Date", "Stop_Date"},
    {"aOver_5", "Over_5"},
    {"aOver_10", "Over_10"},
    {"aOver_15", "Over_15"},
    {"aOver_20", "Over_20"},
    {"aOver_25", "Over_25"},
    {"aOver_26", "Over_26"},
}};

// Not a panel of its own: the labels are children of the window, which owns them.
class SummaryLabels {
  public:
    // Made on `window`, hidden, in the order of the table.
    explicit SummaryLabels(QWidget* window);

    // Data1: each label bound to its field of Summary.
    void bind(DataSource& source) const;

  private:
    std::array<Caption*, summary_labels.size()> labels_{};
};

}  // namespace quarvo
