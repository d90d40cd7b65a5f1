#include "database/account_rights.h"

#include <string>
#include <utility>

#include "database/query.h"
#include "text/latin1_text.h"

namespace quarvo {
namespace {

// Each kind of work needs its right on every table of the survey's rows; a correction changes
// fields of the Header only.
constexpr const char* rights_select =
    "SELECT bool_and(has_table_privilege(c.oid, 'SELECT'))::int AS \"read\", "
    "(bool_and(has_table_privilege(c.oid, 'INSERT')) AND "
    "coalesce(has_column_privilege(to_regclass('\"Radar\"'), 'Radar_Mode', 'UPDATE'), false))"
    "::int AS \"store\", "
    "(bool_and(has_table_privilege(c.oid, 'DELETE')) AND "
    "coalesce(has_any_column_privilege(to_regclass('\"Header\"'), 'UPDATE'), false))"
    "::int AS \"change\" "
    "FROM pg_catalog.pg_class c WHERE c.oid IN (to_regclass('\"Header\"'), "
    "to_regclass('\"Veh_Data\"'), to_regclass('\"Summary\"'))";

const char* verb(SurveyWork work) {
    switch (work) {
        case SurveyWork::Import:
            return "store";
        case SurveyWork::Delete:
            return "delete";
        case SurveyWork::Correct:
            return "correct";
    }
    return "change";
}

bool may(const AccountRights& rights, SurveyWork work) {
    return work == SurveyWork::Import ? rights.store : rights.change;
}

// What the account may do, before what it may not: "may read and store surveys but not delete
// them", "may neither read nor store surveys".
std::string what_it_may(const AccountRights& rights, SurveyWork work) {
    const std::string not_this = verb(work);
    if (!rights.read) return "may neither read nor " + not_this + " surveys";
    const bool stores = rights.store && work != SurveyWork::Import;
    return std::string("may read ") + (stores ? "and store " : "") + "surveys but not " + not_this +
           " them";
}

const char* right_to(SurveyWork work) {
    return work == SurveyWork::Import ? "import" : "delete and correct surveys";
}

}  // namespace

Result<AccountRights, DatabaseFailure> account_rights(Connection& connection) {
    auto rights = Query::run(connection, from_latin1(rights_select));
    if (!rights) return fail(std::move(rights).error());
    const Query::Column read = rights->column("read");
    const Query::Column store = rights->column("store");
    const Query::Column change = rights->column("change");
    AccountRights found;
    if (rights->next()) {
        found.read = rights->text(read) == "1";
        found.store = rights->text(store) == "1";
        found.change = rights->text(change) == "1";
    }
    if (auto finished = rights->finish(); !finished) return fail(std::move(finished).error());
    return found;
}

DatabaseFailure refusal_for(Connection& connection, DatabaseFailure failure, SurveyWork work) {
    if (failure.problem != DatabaseProblem::NotPermitted || !connection.is_open()) return failure;
    auto rights = account_rights(connection);
    // An account that has the right on the survey's own tables lacks one on another table: the
    // failure says which.
    if (!rights || may(*rights, work)) return failure;
    failure.detail = "Your database account " + what_it_may(*rights, work) +
                     ". Ask the administrator of " + connection.server() + " for the right to " +
                     right_to(work) + ".";
    return failure;
}

DatabaseFailure tables_not_made(Connection& connection, DatabaseFailure failure) {
    if (failure.problem != DatabaseProblem::NotPermitted || !connection.is_open()) return failure;
    std::string owner;
    if (auto found =
            Query::run(connection, QStringLiteral("SELECT pg_catalog.pg_get_userbyid(datdba) AS "
                                                  "\"owner\" FROM pg_catalog.pg_database WHERE "
                                                  "datname = current_database()"))) {
        const Query::Column column = found->column("owner");
        if (found->next()) owner = found->text(column).value_or(std::string());
        if (!found->finish()) owner.clear();
    }
    failure.detail = "The survey database " + connection.place() +
                     " has no survey tables yet, and your database account may not make them. "
                     "Ask the administrator of " +
                     connection.server() +
                     " to have them made: quarvo makes them at its first start under the "
                     "database's owner" +
                     (owner.empty() ? std::string() : ", " + owner) + ".";
    return failure;
}

}  // namespace quarvo
