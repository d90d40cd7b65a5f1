-- The three kinds of account of an office's survey database on PostgreSQL.
--
-- Run by the server's administrator (a superuser) in the survey database, naming the account that
-- owns the database and its tables:
--
--     psql -d quarvo -v owner=quarvo_owner -f packaging/postgresql-roles.sql
--
-- (-v schema=NAME when the tables are not in the schema public.) It makes three roles that log
-- in as no one; each person's account is given the one it needs:
--
--     CREATE ROLE elm LOGIN IN ROLE quarvo_importer;      -- a new account
--     GRANT quarvo_reader TO ash;                          -- an account that is there
--
--   quarvo_reader    reads the surveys: reports, comparisons, exports, history, dumps, the
--                    window's list of stored surveys
--   quarvo_importer  what the reader may, and stores new surveys (quarvo import, the window's
--                    "Process Data To Database >>"): adds a survey's rows to every table in
--                    the transaction that stores its header, and changes in place only the
--                    radar mode and the new survey's count of vehicles; to a survey stored
--                    before it adds nothing
--   quarvo_editor    what the importer may, and corrects and deletes surveys (quarvo edit,
--                    summary, delete): changes the fields of a stored survey's header that
--                    are corrected (location, direction, zone, posted speed limit, radar
--                    mode), adds to its corrections, works its summary and kept figures out
--                    again, and deletes a survey whole, its corrections with it; it never
--                    changes its corrections, its vehicle rows or its raw dump, nor deletes
--                    any of them while the survey stays
--
-- The server holds these rules itself, whatever program an account uses (psql included): the
-- rights below, and the guard that quarvo puts on its tables at the owner's start (triggers,
-- and a table "Survey_Transactions" of the transaction that stored each survey's header, which
-- row security shuts to every account but the owner). The owner is not held by the guard.
--
-- Only the owner makes the tables and brings them up to date: quarvo does both at its first
-- start under the owner's account, and at the first start of a version that changes them (the
-- guard included). Run this script once the tables are there (it says so when they are not,
-- and when they have no guard yet), and again at any time: it changes nothing that is already
-- so. A table the owner makes later is given to the roles by the default privileges below, each
-- role its kind of right on it; a column that an import or a correction changes in place needs
-- its line in the list of columns below.

\set ON_ERROR_STOP on
\if :{?owner}
\else
    \echo 'Name the account that owns the survey tables: psql -v owner=NAME -d DATABASE -f postgresql-roles.sql'
    \quit
\endif
\if :{?schema}
\else
    \set schema public
\endif

SELECT format('CREATE ROLE %I NOLOGIN', name)
FROM (VALUES ('quarvo_reader'), ('quarvo_importer'), ('quarvo_editor')) AS roles (name)
WHERE NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = name) \gexec

-- Each role has the rights of the one before it.
SELECT format('GRANT %I TO %I', granted, member)
FROM (VALUES ('quarvo_reader', 'quarvo_importer'),
             ('quarvo_importer', 'quarvo_editor')) AS steps (granted, member)
WHERE NOT pg_catalog.pg_has_role(member, granted, 'MEMBER') \gexec

GRANT CONNECT ON DATABASE :"DBNAME" TO quarvo_reader;
GRANT USAGE ON SCHEMA :"schema" TO quarvo_reader;
-- Only the owner makes tables: servers before version 15 let every account make them in public.
REVOKE CREATE ON SCHEMA :"schema" FROM PUBLIC;

-- The tables the owner makes from now on, such as those of a later version.
ALTER DEFAULT PRIVILEGES FOR ROLE :"owner" IN SCHEMA :"schema"
    GRANT SELECT ON TABLES TO quarvo_reader;
ALTER DEFAULT PRIVILEGES FOR ROLE :"owner" IN SCHEMA :"schema"
    GRANT INSERT ON TABLES TO quarvo_importer;
ALTER DEFAULT PRIVILEGES FOR ROLE :"owner" IN SCHEMA :"schema"
    GRANT DELETE ON TABLES TO quarvo_editor;
-- Earlier versions of this script let the editor change every row in place.
ALTER DEFAULT PRIVILEGES FOR ROLE :"owner" IN SCHEMA :"schema"
    REVOKE UPDATE ON TABLES FROM quarvo_editor;
ALTER DEFAULT PRIVILEGES FOR ROLE :"owner" IN SCHEMA :"schema"
    GRANT USAGE ON SEQUENCES TO quarvo_importer;

-- The owner's tables that are there now, each role its kind of right on every one, but the
-- guard's own table, which is the owner's alone.
SELECT format('GRANT %s ON %I.%I TO %I', rights, schemaname, tablename, role)
FROM pg_catalog.pg_tables,
     (VALUES ('SELECT', 'quarvo_reader'),
             ('INSERT', 'quarvo_importer'),
             ('DELETE', 'quarvo_editor')) AS kinds (rights, role)
WHERE schemaname = :'schema' AND tableowner = :'owner'
  AND tablename <> 'Survey_Transactions' \gexec
SELECT format('REVOKE ALL ON %I.%I FROM %I', g.table_schema, g.table_name, g.grantee)
FROM information_schema.role_table_grants g
WHERE g.table_schema = :'schema' AND g.table_name = 'Survey_Transactions'
  AND g.grantee IN ('quarvo_reader', 'quarvo_importer', 'quarvo_editor')
GROUP BY g.table_schema, g.table_name, g.grantee \gexec
-- Earlier versions of this script let the editor change every row in place.
SELECT format('REVOKE UPDATE ON %I.%I FROM quarvo_editor', g.table_schema, g.table_name)
FROM information_schema.role_table_grants g
WHERE g.table_schema = :'schema' AND g.grantee = 'quarvo_editor'
  AND g.privilege_type = 'UPDATE' \gexec
SELECT format('GRANT USAGE ON SEQUENCE %I.%I TO quarvo_importer', sequence_schema, sequence_name)
FROM information_schema.sequences
WHERE sequence_schema = :'schema' \gexec

-- The columns changed in place: by an import, the radar mode of the Radar row and the count of
-- vehicles kept beside each survey, which the import writes over any count left by a survey
-- deleted by an older version; by a correction, the fields of the header that are corrected.
SELECT format('GRANT UPDATE (%I) ON %I.%I TO %I', c.column_name, c.table_schema, c.table_name,
              changed.role)
FROM (VALUES ('Radar', 'Radar_Mode', 'quarvo_importer'),
             ('Survey_Vehicles', 'Vehicles', 'quarvo_importer'),
             ('Header', 'Location', 'quarvo_editor'),
             ('Header', 'Direction', 'quarvo_editor'),
             ('Header', 'Zone', 'quarvo_editor'),
             ('Header', 'Violation_Alert', 'quarvo_editor'),
             ('Header', 'Radar_Mode', 'quarvo_editor')) AS changed (table_name, column_name, role)
JOIN information_schema.columns c USING (table_name, column_name)
WHERE c.table_schema = :'schema' \gexec

SELECT to_regclass(format('%I."Header"', :'schema')) IS NULL AS no_tables,
       to_regclass(format('%I."Survey_Transactions"', :'schema')) IS NULL AS no_guard \gset
\if :no_tables
    \echo 'The survey tables are not there yet. Start quarvo once under the owner''s account (its first start makes them), then run this script again.'
\elif :no_guard
    \echo 'The survey tables have no guard yet: until they have, an account may change through other programs what its role does not allow. Start this version of quarvo once under the owner''s account (its start adds the guard).'
\endif
