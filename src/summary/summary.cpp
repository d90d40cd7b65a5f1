#include "summary/summary.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "database/connection.h"
#include "database/query.h"
#include "dump/radar_mode.h"
#include "dump/survey_clock.h"
#include "dump/values.h"
#include "summary/batch_aggregates.h"

namespace quarvo {
namespace {

// Why the summary stops: the header it cannot use, in the operator's words, or the database's
// failure.
using Stop = std::variant<std::string, DatabaseFailure>;

Failure<Stop> refused(std::string message) {
    return fail(Stop(std::move(message)));
}

// A speed bound that the engine takes as the whole number it is.
SpeedBound whole_bound(int32_t value, bool included = false) {
    return {QVariant(static_cast<qlonglong>(value)), static_cast<double>(value), included};
}

// The bound of a query as the number its stored text reads as, passed as that number's text.
SpeedBound text_bound(const std::string& text, bool included) {
    const std::string number = number_text(to_number(text));
    const auto value = parse_number(number);
    return {text_parameter(number), value ? *value : to_number(number), included};
}

class SummaryRun {
  public:
    SummaryRun(BatchAggregates& rows, DataSource& Data1, const SurveyHeader& header, int32_t limit)
        : rows_(rows), Data1_(Data1), header_(header), limit_(limit) {}

    Result<Done, Stop> run() {
        auto TUnder = rows_.count_speeds("TUnder", {std::nullopt, whole_bound(limit_, true)});
        if (!TUnder) return engine_stop(TUnder.error());
        auto Tover = rows_.count_speeds("Tover", {whole_bound(limit_), std::nullopt});
        if (!Tover) return engine_stop(Tover.error());
        set("Number_Under", count_text(*TUnder));
        set("Number_Over", count_text(*Tover));

        auto AVover = rows_.average_speed("AVover", {whole_bound(limit_), std::nullopt});
        if (!AVover) return engine_stop(AVover.error());
        if (*AVover && **AVover != 0) set("Averge_Over", format_number(**AVover, "###.0"));

        auto Minspeed = rows_.least_speed();
        if (!Minspeed) return engine_stop(Minspeed.error());
        auto Maxspeed = rows_.greatest_speed();
        if (!Maxspeed) return engine_stop(Maxspeed.error());
        if (*Minspeed) set("Min_Speed", number_text(**Minspeed));
        if (*Maxspeed) set("Max_Speed", number_text(**Maxspeed));

        auto AVspeed = rows_.average_speed("AVspeed", {});
        if (!AVspeed) return engine_stop(AVspeed.error());
        if (*AVspeed && **AVspeed != 0) set("Average_Speed", format_number(**AVspeed, "###.0"));

        const std::optional<RadarMode> widths = radar_mode(header_.Combo1);
        // Without an average (no speed at all) or without a known mode there is no pace band.
        if (widths && *AVspeed) {
            double x = **AVspeed - widths->pace_half_width;
            set("Pace_Low", format_number(x, "###.0"));
            x = x + 2 * widths->pace_half_width;
            set("Pace_High", format_number(x, "###.0"));
            // The band is counted with the bounds as stored, rounded to one decimal.
            auto TVpace = rows_.count_speeds("TVpace", {text_bound(text("Pace_Low"), true),
                                                        text_bound(text("Pace_High"), true)});
            if (!TVpace) return engine_stop(TVpace.error());
            set("Pace_Total", count_text(*TVpace));
        }

        auto TVeh = rows_.count_speeds("TVeh", {});
        if (!TVeh) return engine_stop(TVeh.error());
        set("Total_Vehicles", count_text(*TVeh));

        const std::string pace_total = text("Pace_Total");
        const double vehicles = to_number(text("Total_Vehicles"));
        if (!pace_total.empty() && vehicles != 0)
            set("Pace_Percent",
                format_number(100 * (to_number(pace_total) / vehicles), "##") + " %");

        // From the one-decimal average as stored, not the unrounded one.
        if (auto average = parse_number(text("Average_Speed")))
            set("85th_Percentile", format_number(*average * 1.175, "##"));

        const char* directions[][3] = {{"Tapp", "+", "Total_Approach"},
                                       {"Trecd", "-", "Total_Receeding"},
                                       {"Tquest", "?", "Total_Unknown"}};
        for (const auto& [alias, direction, field] : directions) {
            auto count = rows_.count_direction(alias, direction);
            if (!count) return engine_stop(count.error());
            set(field, count_text(*count));
        }

        if (auto times = survey_times(); !times) return times;

        if (widths) {
            if (auto bands = speed_bands(widths->band_width); !bands) return bands;
        }
        return Done{};
    }

  private:
    Result<Done, Stop> survey_times() {
        auto Ttime = rows_.largest_offset();
        if (!Ttime) return engine_stop(Ttime.error());
        // A batch without vehicles lasted no time at all.
        auto T = round_whole(Ttime->value_or(0));
        if (!T) return refused("The last time offset of the survey is too large to be a time.");
        const std::string& start_time = header_.Input_Start_Time;
        const std::string& start_date = header_.Input_Batch_Date;
        auto clock = SurveyClock::work_out(start_time, *T);
        if (!clock)
            return refused("The survey start time \"" + start_time +
                           "\" is not a time of the form hh:mm.");
        auto stop_date = clock->date_text(start_date);
        if (!stop_date)
            return refused("The survey start date \"" + start_date + "\" is not a date.");
        set("Total_Time", number_text(clock->offset_days) + " Days, " +
                              number_text(clock->offset_hours) + " Hrs, " +
                              format_number(clock->offset_minutes, "00 Min"));
        set("Start_Time", format_time_ampm(start_time));
        set("Stop_Time", clock->time_text);
        set("Start_Date", format_short_date(std::string_view(start_date)));
        set("Stop_Date", *stop_date);
        return Done{};
    }

    Result<Done, Stop> speed_bands(int32_t width) {
        const char* fields[] = {"Over_5", "Over_10", "Over_15", "Over_20", "Over_25"};
        for (int32_t band = 0; band < 5; ++band) {
            auto low = whole_sum(limit_, band * width);
            auto high = whole_sum(limit_, (band + 1) * width);
            if (!low || !high) return too_large_limit();
            auto count = rows_.count_speeds("Over", {whole_bound(*low), whole_bound(*high, true)});
            if (!count) return engine_stop(count.error());
            set(fields[band], count_text(*count));
        }
        auto top = whole_sum(limit_, 5 * width);
        if (!top) return too_large_limit();
        auto count = rows_.count_speeds("Over", {whole_bound(*top), std::nullopt});
        if (!count) return engine_stop(count.error());
        set("Over_26", count_text(*count));
        return Done{};
    }

    Failure<Stop> too_large_limit() const {
        return refused("The posted speed limit \"" + header_.Input_Posted_Speed +
                       "\" is too large to compare the speeds with.");
    }

    static Failure<Stop> engine_stop(const DatabaseFailure& failure) { return fail(Stop(failure)); }

    static std::string count_text(const std::optional<double>& count) {
        return number_text(count.value_or(0));
    }

    void set(const char* field, const std::string& text) { Data1_.set_text(field, text); }
    std::string text(const char* field) const { return Data1_.text(field); }

    BatchAggregates& rows_;
    DataSource& Data1_;
    const SurveyHeader& header_;
    int32_t limit_;
};

std::string not_stored(const SurveyHeader& header) {
    return summary_not_stored(header.Input_Batch_Number);
}

}  // namespace

std::string summary_not_stored(const std::string& batch) {
    return " The summary of batch " + batch + " was not stored.";
}

Result<SummaryStatus, DatabaseFailure> summary(const SurveyHeader& header, DataSource& Data1,
                                               Connection& connection, Operator& op,
                                               const VehicleTally* tally) {
    auto refuse = [&](const std::string& why) {
        op.tell(why + not_stored(header));
        op.set_pointer(Pointer::Default);
        return SummaryStatus::Refused;
    };

    Data1.AddNew();
    const std::string& posted = header.Input_Posted_Speed;
    auto limit = round_whole(to_number(posted));
    if (!limit)
        return refuse("The posted speed limit \"" + posted +
                      "\" is too large to compare the speeds with.");
    Data1.set_text("Batch_Number", header.Input_Batch_Number);
    Data1.set_text("Posted_Limit", posted);

    // From the import's counts where it has counted every row of the batch exactly.
    const std::unique_ptr<BatchAggregates> rows =
        tally && tally->exact() ? tally_aggregates(connection, *tally)
                                : statement_aggregates(connection, header.Input_Batch_Number);
    auto computed = SummaryRun(*rows, Data1, header, *limit).run();
    op.set_pointer(Pointer::Default);
    if (!computed) {
        if (const auto* failure = std::get_if<DatabaseFailure>(&computed.error()))
            return fail(*failure);
        op.tell(std::get<std::string>(computed.error()) + not_stored(header));
        return SummaryStatus::Refused;
    }
    if (auto committed = Data1.commit(connection); !committed)
        return fail(std::move(committed).error());
    return SummaryStatus::Stored;
}

SummaryStatus summary(const SurveyHeader& header, DataSource& Data1,
                      const DatabaseLocation& location, Operator& op) {
    auto failed = [&](const DatabaseFailure& failure) {
        op.tell(failure.message() + not_stored(header));
        return SummaryStatus::Failed;
    };
    auto connection = Connection::open(location);
    Result<Done, DatabaseFailure> begun = Done{};
    if (!connection)
        begun = fail(connection.error());
    else
        begun = connection->begin();
    if (!begun) {
        op.set_pointer(Pointer::Default);
        return failed(begun.error());
    }
    // The summary has left the default pointer from here on.
    auto done = summary(header, Data1, *connection, op);
    if (done && *done == SummaryStatus::Stored) {
        if (auto committed = connection->commit(); !committed) done = fail(committed.error());
    }
    if (!done || *done != SummaryStatus::Stored) connection->rollback();
    if (!done) return failed(done.error());
    return *done;
}

ImportStep summary_step(const SurveyHeader& header, DataSource& Data1, SummaryStatus& status) {
    return [header, &Data1, &status](Connection& connection, Operator& later,
                                     const StoredRows& rows) -> Result<Done, DatabaseFailure> {
        status = SummaryStatus::Failed;
        auto done = summary(header, Data1, connection, later, rows.tally);
        if (!done) return fail(std::move(done).error());
        status = *done;
        return Done{};
    };
}

}  // namespace quarvo
