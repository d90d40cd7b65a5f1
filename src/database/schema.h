#pragma once

// The four tables of the survey database and every field the system reads or writes, spelled as
// the system has always spelled them ("Averge_Over", "Total_Receeding").

#include <array>
#include <span>

#include "base/result.h"
#include "database/connection.h"
#include "database/database_failure.h"
#include "database/database_location.h"

namespace quarvo {

struct TableSchema {
    const char* name;
    std::span<const char* const> fields;
};

inline constexpr std::array<const char*, 11> header_fields = {
    "Batch_Number", "Location_Code", "Location",   "Date",      "Time", "Violation_Alert",
    "Blank_Speed",  "Alarm_Speed",   "Radar_Mode", "Direction", "Zone",
};
// The Header fields an operator may correct once the survey is stored (quarvo edit); the others
// came from the sign and stay as it sent them.
inline constexpr std::array<const char*, 5> correctable_header_fields = {
    "Location", "Direction", "Zone", "Violation_Alert", "Radar_Mode"};
inline constexpr std::array<const char*, 1> radar_fields = {"Radar_Mode"};
inline constexpr std::array<const char*, 6> veh_data_fields = {
    "Batch_Number", "Offset", "Veh_Direction", "Speed", "Time", "Date",
};
// Those of veh_data_fields that are number columns; the others are texts.
inline constexpr std::array<const char*, 2> veh_data_number_fields = {"Offset", "Speed"};
// In the order of the hidden labels that Data1 binds to them.
inline constexpr std::array<const char*, 28> summary_fields = {
    "Batch_Number",    "Posted_Limit",   "Number_Under",  "Number_Over",     "Averge_Over",
    "Min_Speed",       "Max_Speed",      "Average_Speed", "Pace_Low",        "Pace_High",
    "Pace_Total",      "Total_Vehicles", "Pace_Percent",  "85th_Percentile", "Total_Approach",
    "Total_Receeding", "Total_Unknown",  "Total_Time",    "Start_Time",      "Stop_Time",
    "Start_Date",      "Stop_Date",      "Over_5",        "Over_10",         "Over_15",
    "Over_20",         "Over_25",        "Over_26",
};

// PostgreSQL only: a column of Radar numbering its rows as they are stored, so that its first
// row is the row stored first, as SQLite's rowid order gives it. Not one of the fields above: a
// database without it still serves.
inline constexpr const char* insertion_order_field = "Row_Order";

inline constexpr std::array<TableSchema, 4> survey_tables = {{
    {"Header", header_fields},
    {"Radar", radar_fields},
    {"Veh_Data", veh_data_fields},
    {"Summary", summary_fields},
}};

// A database without any of the four tables gets them all, with their indexes, one Radar row
// holding "MPH" and the tables of each survey's vehicles, raw dump, header corrections, kept
// figures and kept digests (survey_counts.h, survey_dumps.h, header_corrections.h,
// kept_figures.h, kept_digests.h). A database that
// has some is used as it is, provided every table and field is there, and brought up to date where
// an earlier version made it otherwise (schema_upgrade.h); otherwise the failure names all that is
// missing. Fields beyond these are left alone.
Result<Done, DatabaseFailure> ensure_schema(Connection& connection);

// The first start: creates the data folder and the SQLite file when they are missing, then
// ensure_schema. A PostgreSQL database must exist; its tables are created when missing.
Result<Done, DatabaseFailure> prepare_database(const DatabaseLocation& location);

}  // namespace quarvo
