# A job database of the test's own on the test server (PW_MYSQL_HOST, PW_MYSQL_PORT,
# PW_MYSQL_USER, PW_MYSQL_PASSWORD), sourced after program_display.sh by the tests of the real
# program on a database job: `client` runs the MariaDB client against the server; `job_database
# NAME` makes the database NAME and its auxiliary store NAME_aux beside it from the schema
# scripts, as an installation has them, sets $database, exports PW_MYSQL_DATABASE and drops
# both when the test ends, after the display's own ending (the program, Xvfb, the scratch
# folder).
job_database_schema="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../plenwick/database/schema" && pwd)"

client() {
    mariadb --no-defaults -h "$PW_MYSQL_HOST" -P "$PW_MYSQL_PORT" -u "$PW_MYSQL_USER" -p"$PW_MYSQL_PASSWORD" -N -B "$@"
}

job_database_cleanup() {
    program_display_cleanup
    client -e "DROP DATABASE IF EXISTS $database; DROP DATABASE IF EXISTS ${database}_aux;" || true
}

job_database() {
    database=$1
    trap job_database_cleanup EXIT
    { echo "CREATE DATABASE $database; USE $database;"; cat "$job_database_schema/JobDatabase.sql"; } | client
    { echo "CREATE DATABASE ${database}_aux; USE ${database}_aux;"; cat "$job_database_schema/AuxiliaryDatabase.sql"; } | client
    export PW_MYSQL_DATABASE=$database
}
