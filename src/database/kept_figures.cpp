#include "database/kept_figures.h"

#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <utility>

#include "database/catalog.h"
#include "database/query.h"
#include "database/statement.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

// In the order of the table's columns, which every statement below follows.
constexpr std::array<const char*, 29> columns = {
    "Batch_Number",
    "Direction",
    "Figures_Version",
    "Radar_Mode",
    "Violation_Alert",
    "Date",
    "Time",
    "Start_Minute",
    "End_Minute",
    "First_Day",
    "Last_Day",
    "Calendar_Days",
    "Average_Daily_Traffic",
    "Unit",
    "Posted_Limit",
    "Vehicles",
    "Measured",
    "Mean",
    "P50",
    "P85",
    "Over_Limit",
    "Over_Limit_Percent",
    "Free_Flowing",
    "Free_Flowing_Measured",
    "Free_Flowing_Mean",
    "Free_Flowing_P50",
    "Free_Flowing_P85",
    "Free_Flowing_Over_Limit",
    "Free_Flowing_Over_Limit_Percent",
};
// Those added by the version that kept the free-flowing vehicles, with their types.
constexpr std::array<std::pair<const char*, const char*>, 7> free_flowing_columns = {{
    {"Free_Flowing", "BIGINT"},
    {"Free_Flowing_Measured", "BIGINT"},
    {"Free_Flowing_Mean", "DOUBLE PRECISION"},
    {"Free_Flowing_P50", "DOUBLE PRECISION"},
    {"Free_Flowing_P85", "DOUBLE PRECISION"},
    {"Free_Flowing_Over_Limit", "BIGINT"},
    {"Free_Flowing_Over_Limit_Percent", "DOUBLE PRECISION"},
}};

QString column_list() {
    QStringList names;
    for (const char* column : columns) names << quoted(column);
    return names.join(QLatin1String(", "));
}

QVariant optional_text(const std::optional<std::string>& text) {
    return text ? text_parameter(*text) : QVariant(QMetaType(QMetaType::QString));
}

QVariant whole(std::int64_t value) {
    return QVariant(static_cast<qlonglong>(value));
}

template <class T>
QVariant optional_whole(const std::optional<T>& value) {
    return value ? whole(static_cast<std::int64_t>(*value))
                 : QVariant(QMetaType(QMetaType::LongLong));
}

// Each figure must read back as the very number worked out, so that it prints as the report
// prints it. SQLite takes the double itself; PostgreSQL takes a bound value as text, which 17
// significant digits give back exactly.
QVariant exact_number(const Connection& connection, const std::optional<double>& value) {
    if (!value) return QVariant(QMetaType(QMetaType::Double));
    if (connection.engine() == Engine::SQLite) return QVariant(*value);
    std::array<char, 32> text{};
    const auto [end, error] = std::to_chars(text.data(), text.data() + text.size(), *value,
                                            std::chars_format::general, 17);
    (void)error;
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(end - text.data()));
}

// "2001-06-09": a date the table's reader reads at a glance.
std::string iso_date(const Date& date) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02d", date.year, date.month, date.day);
    return text.data();
}

std::optional<Date> read_iso_date(const std::string& text) {
    Date date;
    if (std::sscanf(text.c_str(), "%d-%d-%d", &date.year, &date.month, &date.day) != 3)
        return std::nullopt;
    return date;
}

std::optional<std::string> text_of(const QVariant& value) {
    if (value.isNull()) return std::nullopt;
    return to_latin1(value.toString());
}

std::optional<std::int64_t> whole_of(const QVariant& value) {
    if (value.isNull()) return std::nullopt;
    return static_cast<std::int64_t>(value.toLongLong());
}

std::optional<double> number_of(const QVariant& value) {
    if (value.isNull()) return std::nullopt;
    return value.toDouble();
}

std::vector<QVariant> row_values(const Connection& connection, const KeptFigures& f,
                                 const KeptGroup& g) {
    auto day = [](const std::optional<Date>& date) {
        return date ? std::optional<std::string>(iso_date(*date)) : std::nullopt;
    };
    return {text_parameter(f.batch), text_parameter(g.direction), whole(kept_figures_version),
            optional_text(f.source.radar_mode), optional_text(f.source.violation_alert),
            optional_text(f.source.date), optional_text(f.source.time),
            optional_whole(f.start_minute), optional_whole(f.end_minute),
            optional_text(day(f.first_day)), optional_text(day(f.last_day)), whole(f.calendar_days),
            // Each group's own, so that a history's chart of a direction shows its traffic.
            exact_number(connection, g.average_daily_traffic), text_parameter(f.unit),
            optional_whole(f.posted_limit), whole(static_cast<std::int64_t>(g.vehicles)),
            whole(static_cast<std::int64_t>(g.measured)), exact_number(connection, g.mean),
            exact_number(connection, g.p50), exact_number(connection, g.p85),
            optional_whole(g.over_limit), exact_number(connection, g.over_limit_percent),
            optional_whole(g.free_flowing), optional_whole(g.free_flowing_measured),
            exact_number(connection, g.free_flowing_mean),
            exact_number(connection, g.free_flowing_p50),
            exact_number(connection, g.free_flowing_p85), optional_whole(g.free_flowing_over_limit),
            exact_number(connection, g.free_flowing_over_limit_percent)};
}

// One row of the table into the survey's figures; its version read apart.
void add_row(const Statement& row, KeptFigures& f) {
    auto at = [&](int column) { return row.value(column); };
    f.batch = text_of(at(0)).value_or(std::string());
    f.source = {text_of(at(3)), text_of(at(4)), text_of(at(5)), text_of(at(6))};
    f.start_minute = whole_of(at(7));
    f.end_minute = whole_of(at(8));
    const auto first = text_of(at(9));
    const auto last = text_of(at(10));
    f.first_day = first ? read_iso_date(*first) : std::nullopt;
    f.last_day = last ? read_iso_date(*last) : std::nullopt;
    f.calendar_days = whole_of(at(11)).value_or(0);
    f.unit = text_of(at(13)).value_or(std::string());
    const auto limit = whole_of(at(14));
    f.posted_limit =
        limit ? std::optional<std::int32_t>(static_cast<std::int32_t>(*limit)) : std::nullopt;
    KeptGroup g;
    g.direction = text_of(at(1)).value_or(std::string());
    g.vehicles = static_cast<std::size_t>(whole_of(at(15)).value_or(0));
    g.measured = static_cast<std::size_t>(whole_of(at(16)).value_or(0));
    g.mean = number_of(at(17));
    g.p50 = number_of(at(18));
    g.p85 = number_of(at(19));
    const auto over = whole_of(at(20));
    g.over_limit =
        over ? std::optional<std::size_t>(static_cast<std::size_t>(*over)) : std::nullopt;
    g.over_limit_percent = number_of(at(21));
    g.average_daily_traffic = number_of(at(12));
    if (g.direction == "all") f.average_daily_traffic = g.average_daily_traffic;
    auto count = [&](int column) {
        const auto value = whole_of(at(column));
        return value ? std::optional<std::size_t>(static_cast<std::size_t>(*value)) : std::nullopt;
    };
    g.free_flowing = count(22);
    g.free_flowing_measured = count(23);
    g.free_flowing_mean = number_of(at(24));
    g.free_flowing_p50 = number_of(at(25));
    g.free_flowing_p85 = number_of(at(26));
    g.free_flowing_over_limit = count(27);
    g.free_flowing_over_limit_percent = number_of(at(28));
    f.groups.push_back(std::move(g));
}

// The groups in the order they are shown, or none when one is missing or twice there.
bool in_group_order(KeptFigures& f) {
    static constexpr std::array<const char*, 4> order = {"all", "+", "-", "?"};
    if (f.groups.size() != order.size()) return false;
    std::vector<KeptGroup> sorted;
    for (const char* direction : order) {
        for (KeptGroup& g : f.groups)
            if (g.direction == direction) sorted.push_back(std::move(g));
        if (sorted.empty() || sorted.back().direction != direction) return false;
    }
    f.groups = std::move(sorted);
    return true;
}

// The rows of one part of the batches asked for, added to `found`; `versions` notes the rows of
// another version.
Result<Done, DatabaseFailure> read_part(Connection& connection,
                                        const std::vector<std::string>& batches,
                                        std::map<std::string, KeptFigures>& found,
                                        std::map<std::string, bool>& other_version) {
    QStringList places;
    for (std::size_t i = 0; i < batches.size(); ++i) places << QStringLiteral("?");
    Statement query(connection);
    query.set_forward_only();
    if (!query.prepare(QLatin1String("SELECT ") + column_list() + QLatin1String(" FROM ") +
                       quoted(kept_figures_table) + QLatin1String(" WHERE \"Batch_Number\" IN (") +
                       places.join(QLatin1String(", ")) + QLatin1Char(')')))
        return fail(connection.failure(query.error()));
    for (std::size_t i = 0; i < batches.size(); ++i)
        query.bind(static_cast<int>(i), text_parameter(batches[i]));
    if (!query.exec()) return fail(connection.failure(query.error()));
    while (query.next()) {
        const std::string batch = text_of(query.value(0)).value_or(std::string());
        if (query.value(2).toLongLong() != kept_figures_version) other_version[batch] = true;
        add_row(query, found[batch]);
    }
    if (query.error().isValid()) return fail(connection.failure(query.error()));
    return Done{};
}

}  // namespace

QString kept_figures_creation() {
    QString free_flowing;
    for (const auto& [name, type] : free_flowing_columns)
        free_flowing += quoted(name) + QLatin1Char(' ') + QLatin1String(type) + QLatin1String(", ");
    return QLatin1String("CREATE TABLE ") + quoted(kept_figures_table) +
           QLatin1String(
               " (\"Batch_Number\" TEXT NOT NULL, \"Direction\" TEXT NOT NULL, "
               "\"Figures_Version\" BIGINT NOT NULL, \"Radar_Mode\" TEXT, \"Violation_Alert\" "
               "TEXT, \"Date\" TEXT, \"Time\" TEXT, \"Start_Minute\" BIGINT, \"End_Minute\" "
               "BIGINT, \"First_Day\" TEXT, \"Last_Day\" TEXT, \"Calendar_Days\" BIGINT NOT NULL, "
               "\"Average_Daily_Traffic\" DOUBLE PRECISION, \"Unit\" TEXT NOT NULL, "
               "\"Posted_Limit\" BIGINT, \"Vehicles\" BIGINT NOT NULL, \"Measured\" BIGINT NOT "
               "NULL, \"Mean\" DOUBLE PRECISION, \"P50\" DOUBLE PRECISION, \"P85\" DOUBLE "
               "PRECISION, \"Over_Limit\" BIGINT, \"Over_Limit_Percent\" DOUBLE PRECISION, ") +
           free_flowing + QLatin1String("PRIMARY KEY (\"Batch_Number\", \"Direction\"))");
}

QStringList free_flowing_columns_addition() {
    QStringList statements;
    for (const auto& [name, type] : free_flowing_columns)
        statements << QLatin1String("ALTER TABLE ") + quoted(kept_figures_table) +
                          QLatin1String(" ADD COLUMN ") + quoted(name) + QLatin1Char(' ') +
                          QLatin1String(type);
    return statements;
}

Result<bool, DatabaseFailure> figures_kept(Connection& connection) {
    auto tables = table_names(connection);
    if (!tables) return fail(std::move(tables).error());
    return listed(connection, *tables, kept_figures_table);
}

Result<bool, DatabaseFailure> free_flowing_kept(Connection& connection) {
    auto kept = figures_kept(connection);
    if (!kept || !*kept) return kept;
    auto fields = field_names(connection, kept_figures_table);
    if (!fields) return fail(std::move(fields).error());
    return std::all_of(
        free_flowing_columns.begin(), free_flowing_columns.end(),
        [&](const auto& column) { return listed(connection, *fields, column.first); });
}

Result<Done, DatabaseFailure> remove_kept_figures(Connection& connection,
                                                  const std::string& batch) {
    auto kept = figures_kept(connection);
    if (!kept) return fail(std::move(kept).error());
    if (!*kept) return Done{};
    auto removed = connection.change(QLatin1String("DELETE FROM ") + quoted(kept_figures_table) +
                                         QLatin1String(" WHERE \"Batch_Number\" = ?"),
                                     {text_parameter(batch)});
    if (!removed) return fail(std::move(removed).error());
    return Done{};
}

Result<Done, DatabaseFailure> store_kept_figures(Connection& connection,
                                                 const KeptFigures& figures) {
    auto kept = figures_kept(connection);
    if (!kept) return fail(std::move(kept).error());
    if (!*kept) return Done{};
    // Figures kept before give way; only then is a deletion asked for, which an office's
    // importing account, storing a new survey, may not make.
    auto leftover = batch_has_rows(connection, from_latin1(kept_figures_table), figures.batch);
    if (!leftover) return fail(std::move(leftover).error());
    if (*leftover) {
        if (auto removed = remove_kept_figures(connection, figures.batch); !removed) return removed;
    }
    auto whole = free_flowing_kept(connection);
    if (!whole) return fail(std::move(whole).error());
    if (!*whole) return Done{};
    QStringList places;
    for (std::size_t i = 0; i < columns.size(); ++i) places << QStringLiteral("?");
    const QString insert = QLatin1String("INSERT INTO ") + quoted(kept_figures_table) +
                           QLatin1String(" (") + column_list() + QLatin1String(") VALUES (") +
                           places.join(QLatin1String(", ")) + QLatin1Char(')');
    for (const KeptGroup& group : figures.groups)
        if (auto stored = connection.change(insert, row_values(connection, figures, group));
            !stored)
            return fail(std::move(stored).error());
    return Done{};
}

Result<std::map<std::string, KeptFigures>, DatabaseFailure> read_kept_figures(
    Connection& connection, const std::vector<std::string>& batches) {
    std::map<std::string, KeptFigures> found;
    auto kept = free_flowing_kept(connection);
    if (!kept) return fail(std::move(kept).error());
    if (!*kept || batches.empty()) return found;
    // Parts small enough for any engine's count of bound values.
    constexpr std::size_t part = 200;
    std::map<std::string, bool> other_version;
    for (std::size_t from = 0; from < batches.size(); from += part) {
        const std::vector<std::string> these(
            batches.begin() + static_cast<std::ptrdiff_t>(from),
            batches.begin() + static_cast<std::ptrdiff_t>(std::min(batches.size(), from + part)));
        if (auto read = read_part(connection, these, found, other_version); !read)
            return fail(std::move(read).error());
    }
    for (auto entry = found.begin(); entry != found.end();)
        if (other_version.count(entry->first) > 0 || !in_group_order(entry->second))
            entry = found.erase(entry);
        else
            ++entry;
    return found;
}

Result<std::optional<FiguresSource>, DatabaseFailure> figures_source(Connection& connection,
                                                                     const std::string& batch) {
    auto row = Query::run(connection,
                          QStringLiteral("SELECT \"Radar_Mode\", \"Violation_Alert\", \"Date\", "
                                         "\"Time\" FROM \"Header\" WHERE \"Batch_Number\" = ?"),
                          {text_parameter(batch)});
    if (!row) return fail(std::move(row).error());
    const Query::Column mode = row->column("Radar_Mode");
    const Query::Column posted = row->column("Violation_Alert");
    const Query::Column date = row->column("Date");
    const Query::Column time = row->column("Time");
    std::optional<FiguresSource> source;
    if (row->next())
        source =
            FiguresSource{row->text(mode), row->text(posted), row->text(date), row->text(time)};
    if (auto finished = row->finish(); !finished) return fail(std::move(finished).error());
    return source;
}

}  // namespace quarvo
