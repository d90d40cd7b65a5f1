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
--   quarvo_importer  what the reader may, and stores surveys (quarvo import, the window's
--                    "Process Data To Database >>"): adds rows to every table, and changes
--                    in place only the radar mode and a survey's count of vehicles
--   quarvo_editor    what the importer may, and deletes and corrects surveys (quarvo delete,
--                    summary, edit): changes and removes rows of every table
--
-- Only the owner makes the tables and brings them up to date: quarvo does both at its first
-- start under the owner's account, and at the first start of a version that changes them. Run
-- this script once the tables are there (it says so when they are not), and again at any time:
-- it changes nothing that is already so. A table the owner makes later is given to the roles
-- by the default privileges below, each role its kind of right on it; a table whose rows the
-- import changes in place needs its column in the list of columns below.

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
    GRANT UPDATE, DELETE ON TABLES TO quarvo_editor;
ALTER DEFAULT PRIVILEGES FOR ROLE :"owner" IN SCHEMA :"schema"
    GRANT USAGE ON SEQUENCES TO quarvo_importer;

-- The owner's tables that are there now, each role its kind of right on every one.
SELECT format('GRANT %s ON %I.%I TO %I', rights, schemaname, tablename, role)
FROM pg_catalog.pg_tables,
     (VALUES ('SELECT', 'quarvo_reader'),
             ('INSERT', 'quarvo_importer'),
             ('UPDATE, DELETE', 'quarvo_editor')) AS kinds (rights, role)
WHERE schemaname = :'schema' AND tableowner = :'owner' \gexec
SELECT format('GRANT USAGE ON SEQUENCE %I.%I TO quarvo_importer', sequence_schema, sequence_name)
FROM information_schema.sequences
WHERE sequence_schema = :'schema' \gexec

-- The columns an import changes in place: the radar mode of the Radar row, and the count of
-- vehicles kept beside each survey, which the import writes over any count left by a survey
-- deleted by an older version.
SELECT format('GRANT UPDATE (%I) ON %I.%I TO quarvo_importer', c.column_name, c.table_schema,
              c.table_name)
FROM (VALUES ('Radar', 'Radar_Mode'),
             ('Survey_Vehicles', 'Vehicles')) AS changed (table_name, column_name)
JOIN information_schema.columns c USING (table_name, column_name)
WHERE c.table_schema = :'schema' \gexec

SELECT to_regclass(format('%I."Header"', :'schema')) IS NULL AS no_tables \gset
\if :no_tables
    \echo 'The survey tables are not there yet. Start quarvo once under the owner''s account (its first start makes them), then run this script again.'
\endif
