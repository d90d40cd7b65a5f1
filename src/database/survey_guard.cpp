/*
 * Builds and installs the PostgreSQL functions and triggers by which the server itself limits who
 * may write a survey's rows, and when. A trigger on Header notes in Survey_Transactions which
 * transaction stored or deleted a batch; the triggers on the other tables consult that note, and
 * another on Header lets only the correctable columns change. this_versions_guard builds the
 * wanted parts as text and installed_parts reads those in the catalog. guard_outdated reports
 * whether a wanted part is missing, and install_guard puts the parts in place.
 */
#include "database/survey_guard.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "database/catalog.h"
#include "database/header_corrections.h"
#include "database/kept_digests.h"
#include "database/kept_figures.h"
#include "database/query.h"
#include "database/schema.h"
#include "database/survey_counts.h"
#include "database/survey_dumps.h"

namespace quarvo {
namespace {

// What the rows of a table are to their survey: as it was stored (the sign's vehicles, their
// count, the raw dump), worked out from it (the summary, the kept figures), or its corrections.
struct GuardedTable {
    const char* name;
    // Handed to the triggers as their argument and compared there as text. Rows that are stored
    // come only with the survey; an account that may correct it may also add and remove worked_out
    // rows, and add trail rows.
    const char* kind;
};

constexpr std::array<GuardedTable, 7> guarded_tables = {{
    {"Veh_Data", "stored"},
    {vehicle_counts_table, "stored"},
    {survey_dumps_table, "stored"},
    {"Summary", "worked_out"},
    {kept_figures_table, "worked_out"},
    // Worked out from the rows stored, once, by an account that may correct the survey.
    {kept_digests_table, "worked_out"},
    {header_corrections_table, "trail"},
}};

// Whether the Header row of the batch was stored in this transaction, not deleted in it first.
constexpr const char* is_new_body =
    R"sql(SELECT EXISTS (SELECT FROM "Survey_Transactions" WHERE "Batch_Number" = $1 AND "Stored_In" = txid_current()))sql";

// Keeps one note a batch. If transaction 70 deletes a batch and stores it again, Deleted_In is 70,
// so Stored_In becomes null and the survey is not new; stored in transaction 71 instead, it is new
// there. The null returned at the end has no effect, as the trigger runs after the row is written.
constexpr const char* header_transactions_body = R"sql(
BEGIN
    -- On any table but this schema's Header it would vouch for rows that are no survey's.
    IF TG_RELID <> '"Header"'::regclass THEN
        RAISE EXCEPTION 'quarvo_header_transactions() serves the table "Header" only';
    END IF;
    IF TG_OP = 'INSERT' AND NEW."Batch_Number" IS NOT NULL THEN
        -- A survey deleted and stored again in one transaction is not a new one.
        INSERT INTO "Survey_Transactions" AS t VALUES (NEW."Batch_Number", txid_current(), NULL)
        ON CONFLICT ("Batch_Number") DO UPDATE SET "Stored_In" =
            CASE WHEN t."Deleted_In" = txid_current() THEN NULL ELSE txid_current() END;
    ELSIF TG_OP = 'DELETE' AND OLD."Batch_Number" IS NOT NULL THEN
        INSERT INTO "Survey_Transactions" AS t VALUES (OLD."Batch_Number", NULL, txid_current())
        ON CONFLICT ("Batch_Number") DO UPDATE SET "Stored_In" = NULL,
            "Deleted_In" = txid_current();
    END IF;
    RETURN NULL;
END
)sql";

// The owner of the tables, or one of its members (a superuser is every role's), is not held.
constexpr const char* owner_test =
    "pg_has_role(current_user, (SELECT relowner FROM pg_class WHERE oid = TG_RELID), 'MEMBER')";

// Refuses the whole statement when one batch in its transition tables breaks the rule of the kind.
// Adding Veh_Data rows needs the batch stored in this transaction; adding Summary rows is also
// open to an account that may update a Header column, if the batch has its Header row. A removal
// passes once that row is gone, so a deletion takes the Header row first. An update is checked for
// the batch a row leaves and the one it joins. FOUND is tested rather than batch, because the
// batch refused may itself be null.
constexpr const char* rows_guard_body = R"sql(
DECLARE
    kind CONSTANT text := TG_ARGV[0];
    corrects CONSTANT boolean := has_any_column_privilege('"Header"', 'UPDATE');
    batch text;
BEGIN
    IF %OWNER% THEN
        RETURN NULL;
    END IF;
    IF TG_OP = 'UPDATE' THEN
        IF kind = 'trail' THEN
            RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',
                MESSAGE = format('the corrections kept in %I are never changed', TG_TABLE_NAME);
        END IF;
        SELECT c.b INTO batch FROM (SELECT "Batch_Number" AS b FROM removed
                                    UNION SELECT "Batch_Number" FROM added) c
        WHERE NOT quarvo_survey_is_new(c.b)
        LIMIT 1;
        IF FOUND THEN
            RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege', MESSAGE = format(
                'rows of %I of batch %L are changed only in the transaction that stores the '
                'survey''s row of "Header"', TG_TABLE_NAME, batch);
        END IF;
    ELSIF TG_OP = 'INSERT' THEN
        SELECT n.b INTO batch FROM (SELECT DISTINCT "Batch_Number" AS b FROM added) n
        WHERE NOT quarvo_survey_is_new(n.b) AND NOT (kind <> 'stored' AND corrects
            AND EXISTS (SELECT FROM "Header" h WHERE h."Batch_Number" = n.b))
        LIMIT 1;
        IF FOUND THEN
            RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege', MESSAGE = format(
                'rows of %I of batch %L are stored only with the survey, in the transaction '
                'that stores its row of "Header"%s', TG_TABLE_NAME, batch,
                CASE WHEN kind = 'stored' THEN ''
                     ELSE ', or by an account that may correct the survey' END);
        END IF;
    ELSE
        SELECT o.b INTO batch FROM (SELECT DISTINCT "Batch_Number" AS b FROM removed) o
        WHERE NOT quarvo_survey_is_new(o.b) AND NOT (kind = 'worked_out' AND corrects)
            AND EXISTS (SELECT FROM "Header" h WHERE h."Batch_Number" = o.b)
        LIMIT 1;
        IF FOUND THEN
            RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege', MESSAGE = format(
                'rows of %I of batch %L go only with the survey, once its row of "Header" is '
                'deleted in the same transaction', TG_TABLE_NAME, batch);
        END IF;
    END IF;
    RETURN NULL;
END
)sql";

// Takes the correctable keys out of both rows as JSON and compares what is left, so a column added
// to Header later is covered without being named here. A new posted limit leaves equal remainders
// and passes; a new start time does not. It must return NEW, since a BEFORE trigger that returns
// null drops the update.
constexpr const char* header_guard_body = R"sql(
BEGIN
    IF NOT %OWNER% AND to_jsonb(NEW) - %FIELDS% IS DISTINCT FROM to_jsonb(OLD) - %FIELDS% THEN
        RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege', MESSAGE = format(
            'of the Header row of batch %L only %WORDS% are corrected: the other fields came '
            'from the sign and are never changed', OLD."Batch_Number");
    END IF;
    RETURN NEW;
END
)sql";

// One function of the guard. The two that refuse writes must not be definer functions: their tests
// look at current_user, which would then be the owner, and every account would pass.
struct GuardFunction {
    const char* name;
    const char* arguments;
    const char* returns;  // the result and the language
    bool definer;         // runs as the owner, who alone reaches Survey_Transactions
    QString body;
};

// The correctable fields as an SQL array and in words: "Location, ... and Radar_Mode".
std::pair<QString, QString> correctable_lists() {
    // Fields A, B and C give ARRAY['A', 'B', 'C'] and the words A, B and C. Both are put into SQL
    // literals without escaping, the words into a format string too, so a field name may hold no
    // quote and no percent sign.
    QStringList quoted_names, words;
    for (const char* field : correctable_header_fields) {
        quoted_names << QLatin1Char('\'') + QLatin1String(field) + QLatin1Char('\'');
        words << QLatin1String(field);
    }
    const QString last = words.takeLast();
    return {QLatin1String("ARRAY[") + quoted_names.join(QLatin1String(", ")) + QLatin1Char(']'),
            words.join(QLatin1String(", ")) + QLatin1String(" and ") + last};
}

std::array<GuardFunction, 4> guard_functions() {
    const auto [fields, words] = correctable_lists();
    QString header_guard = QLatin1String(header_guard_body);
    header_guard.replace(QLatin1String("%OWNER%"), QLatin1String(owner_test))
        .replace(QLatin1String("%FIELDS%"), fields)
        .replace(QLatin1String("%WORDS%"), words);
    QString rows_guard = QLatin1String(rows_guard_body);
    rows_guard.replace(QLatin1String("%OWNER%"), QLatin1String(owner_test));
    return {{
        {"quarvo_survey_is_new", "text", "RETURNS boolean LANGUAGE sql", true,
         QLatin1String(is_new_body)},
        {"quarvo_header_transactions", "", "RETURNS trigger LANGUAGE plpgsql", true,
         QLatin1String(header_transactions_body)},
        {"quarvo_header_guard", "", "RETURNS trigger LANGUAGE plpgsql", false, header_guard},
        {"quarvo_rows_guard", "", "RETURNS trigger LANGUAGE plpgsql", false, rows_guard},
    }};
}

struct GuardTrigger {
    QString table;
    QString name;
    QString definition;  // after CREATE TRIGGER name
};

std::vector<GuardTrigger> guard_triggers(const QString& schema, const QStringList& tables,
                                         const Connection& connection) {
    const QString header = schema + QLatin1String(".\"Header\"");
    std::vector<GuardTrigger> triggers{
        {QStringLiteral("Header"), QStringLiteral("quarvo_header_transactions"),
         QLatin1String("AFTER INSERT OR DELETE ON ") + header +
             QLatin1String(" FOR EACH ROW EXECUTE FUNCTION ") + schema +
             QLatin1String(".quarvo_header_transactions()")},
        {QStringLiteral("Header"), QStringLiteral("quarvo_header_guard"),
         QLatin1String("BEFORE UPDATE ON ") + header +
             QLatin1String(" FOR EACH ROW EXECUTE FUNCTION ") + schema +
             QLatin1String(".quarvo_header_guard()")}};
    // One check a statement over the rows it wrote, so that an import's 50,000 vehicle rows cost
    // one check, not 50,000.
    constexpr std::array<std::tuple<const char*, const char*, const char*>, 3> events = {{
        {"quarvo_rows_added", "INSERT", "NEW TABLE AS added"},
        {"quarvo_rows_changed", "UPDATE", "OLD TABLE AS removed NEW TABLE AS added"},
        {"quarvo_rows_removed", "DELETE", "OLD TABLE AS removed"},
    }};
    for (const GuardedTable& table : guarded_tables) {
        // A trigger cannot be created on a table that the database lacks. Once the table is there,
        // its triggers count as missing and guard_outdated says so.
        if (!listed(connection, tables, table.name)) continue;
        // Three triggers a table, because PostgreSQL gives transition tables only to a trigger
        // with a single event. With all seven tables present this makes 21, beside the two on
        // Header. The names repeat, as a trigger's name is unique only within its table.
        for (const auto& [name, event, transition] : events)
            triggers.push_back({QLatin1String(table.name), QLatin1String(name),
                                QLatin1String("AFTER ") + QLatin1String(event) +
                                    QLatin1String(" ON ") + schema + QLatin1Char('.') +
                                    quoted(table.name) + QLatin1String(" REFERENCING ") +
                                    QLatin1String(transition) +
                                    QLatin1String(" FOR EACH STATEMENT EXECUTE FUNCTION ") +
                                    schema + QLatin1String(".quarvo_rows_guard('") +
                                    QLatin1String(table.kind) + QLatin1String("')")});
    }
    return triggers;
}

// What the schema holds of a guard: "function NAME" with its source, "trigger TABLE NAME",
// "table NAME" with whether row security is on.
using Parts = std::set<std::pair<QString, QString>>;

// The details must come out as part_of and transactions_part spell them: a function's source, an
// empty text for a trigger, true or false for row security. The prefix is compared by its seven
// characters, as LIKE would take the underscore for any character.
constexpr const char* parts_select =
    "SELECT 'function ' || p.proname AS \"Part\", p.prosrc AS \"Detail\" FROM "
    "pg_catalog.pg_proc p WHERE p.pronamespace = to_regnamespace(quote_ident(current_schema())) "
    "AND left(p.proname, 7) = 'quarvo_' "
    "UNION ALL SELECT 'trigger ' || c.relname || ' ' || t.tgname, '' FROM pg_catalog.pg_trigger t "
    "JOIN pg_catalog.pg_class c ON c.oid = t.tgrelid WHERE c.relnamespace = "
    "to_regnamespace(quote_ident(current_schema())) AND NOT t.tgisinternal AND "
    "left(t.tgname, 7) = 'quarvo_' "
    "UNION ALL SELECT 'table ' || c.relname, c.relrowsecurity::text FROM pg_catalog.pg_class c "
    "WHERE c.relnamespace = to_regnamespace(quote_ident(current_schema())) AND c.relname = "
    "'Survey_Transactions'";

Result<Parts, DatabaseFailure> installed_parts(Connection& connection) {
    auto rows = Query::run(connection, QLatin1String(parts_select));
    if (!rows) return fail(std::move(rows).error());
    const Query::Column part = rows->column("Part");
    const Query::Column detail = rows->column("Detail");
    Parts parts;
    while (rows->next())
        parts.emplace(QString::fromStdString(rows->text(part).value_or(std::string())),
                      QString::fromStdString(rows->text(detail).value_or(std::string())));
    // A list cut short by a failure is not returned: installed parts would look missing, and
    // install_guard would try to create triggers that exist.
    if (auto finished = rows->finish(); !finished) return fail(std::move(finished).error());
    return parts;
}

struct Guard {
    // As quote_ident gives it, ready to stand in a statement: traffic stays bare, while Traffic
    // comes in double quotes, without which the server would fold it to lower case.
    QString schema;  // quoted
    std::array<GuardFunction, 4> functions;
    std::vector<GuardTrigger> triggers;
};

Result<Guard, DatabaseFailure> this_versions_guard(Connection& connection) {
    auto schema = Query::run(connection,
                             QStringLiteral("SELECT quote_ident(current_schema()) AS \"Schema\""));
    if (!schema) return fail(std::move(schema).error());
    const Query::Column column = schema->column("Schema");
    std::string name;
    if (schema->next()) name = schema->text(column).value_or(std::string());
    if (auto finished = schema->finish(); !finished) return fail(std::move(finished).error());
    auto tables = table_names(connection);
    if (!tables) return fail(std::move(tables).error());
    const QString quoted_schema = QString::fromStdString(name);
    return Guard{quoted_schema, guard_functions(),
                 guard_triggers(quoted_schema, *tables, connection)};
}

// The source is compared to the letter, so even a changed space in a body makes the function
// outdated. A change to its arguments, result or definer flag alone does not show here.
std::pair<QString, QString> part_of(const GuardFunction& function) {
    return {QLatin1String("function ") + QLatin1String(function.name), function.body};
}

// The detail is empty, as in parts_select: a trigger counts as installed by its table and name,
// whatever its definition says.
std::pair<QString, QString> part_of(const GuardTrigger& trigger) {
    return {QLatin1String("trigger ") + trigger.table + QLatin1Char(' ') + trigger.name, {}};
}

// With row security off the catalog says false, this pair is not found, and the guard counts as
// outdated.
std::pair<QString, QString> transactions_part() {
    return {QLatin1String("table ") + QLatin1String(survey_transactions_table),
            QStringLiteral("true")};
}

// Replacing a function leaves the triggers that call it in place. The dollar quotes let a body
// hold single quotes as they are, but it must not contain the closing mark itself.
QString function_creation(const QString& schema, const GuardFunction& function) {
    // The search path of the guard's own schema, with the session's temporary tables last, so
    // that no table of an account's own stands in for one of ours.
    return QLatin1String("CREATE OR REPLACE FUNCTION ") + schema + QLatin1Char('.') +
           QLatin1String(function.name) + QLatin1Char('(') + QLatin1String(function.arguments) +
           QLatin1String(") ") + QLatin1String(function.returns) +
           QLatin1String(function.definer ? " SECURITY DEFINER" : "") +
           QLatin1String(" SET search_path = ") + schema + QLatin1String(", pg_temp AS $guard$") +
           function.body + QLatin1String("$guard$");
}

}  // namespace

Result<bool, DatabaseFailure> guard_outdated(Connection& connection) {
    if (connection.engine() != Engine::PostgreSQL) return false;
    auto guard = this_versions_guard(connection);
    if (!guard) return fail(std::move(guard).error());
    auto parts = installed_parts(connection);
    if (!parts) return fail(std::move(parts).error());
    const auto missing = [&parts](const std::pair<QString, QString>& part) {
        return parts->count(part) == 0;
    };
    // Other quarvo_ parts that the schema holds do not count; only a wanted part that is absent or
    // differs in its detail does.
    return missing(transactions_part()) ||
           std::any_of(guard->functions.begin(), guard->functions.end(),
                       [&](const GuardFunction& f) { return missing(part_of(f)); }) ||
           std::any_of(guard->triggers.begin(), guard->triggers.end(),
                       [&](const GuardTrigger& t) { return missing(part_of(t)); });
}

// Can be run again over an installed guard: the table is kept, the functions are replaced and only
// missing triggers are added. It neither checks the engine nor begins a transaction, which is left
// to the caller; the first statement that fails ends it, with the earlier ones already run.
Result<Done, DatabaseFailure> install_guard(Connection& connection) {
    auto guard = this_versions_guard(connection);
    if (!guard) return fail(std::move(guard).error());
    auto parts = installed_parts(connection);
    if (!parts) return fail(std::move(parts).error());
    const QString transactions =
        guard->schema + QLatin1Char('.') + quoted(survey_transactions_table);
    // The order matters: the table comes first, because the server by default checks the body of
    // an SQL function such as quarvo_survey_is_new when it is created, and the functions come
    // before the triggers that name them.
    QStringList statements{
        QLatin1String("CREATE TABLE IF NOT EXISTS ") + transactions +
            QLatin1String(" (\"Batch_Number\" TEXT PRIMARY KEY, \"Stored_In\" BIGINT, "
                          "\"Deleted_In\" BIGINT)"),
        // Without a policy, row security lets no account but the owner see or write a row.
        QLatin1String("ALTER TABLE ") + transactions + QLatin1String(" ENABLE ROW LEVEL SECURITY"),
        QLatin1String("REVOKE ALL ON ") + transactions + QLatin1String(" FROM PUBLIC")};
    // PostgreSQL by default lets every account run a new function. quarvo_survey_is_new needs
    // that, since quarvo_rows_guard calls it with the rights of the account that writes.
    for (const GuardFunction& function : guard->functions)
        statements << function_creation(guard->schema, function);
    // An account that may run the function could make it the trigger of a table of its own.
    statements << QLatin1String("REVOKE EXECUTE ON FUNCTION ") + guard->schema +
                      QLatin1String(".quarvo_header_transactions() FROM PUBLIC");
    // CREATE TRIGGER fails on a name that the table already has, so those found in the catalog are
    // passed over.
    for (const GuardTrigger& trigger : guard->triggers)
        if (parts->count(part_of(trigger)) == 0)
            statements << QLatin1String("CREATE TRIGGER ") + trigger.name + QLatin1Char(' ') +
                              trigger.definition;
    for (const QString& statement : statements)
        if (auto done = connection.execute(statement); !done) return done;
    return Done{};
}

}  // namespace quarvo
