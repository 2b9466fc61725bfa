#!/usr/bin/env bash
# The README's database set-up as a new user pastes it: runs its mariadb commands as they stand
# against the test server that scripts/services.sh started, then makes and reopens a job as the
# account they create (and, for the message, as an account without rights on the auxiliary
# schema).
#   readme_database_test.sh <check program> <source folder>
# Only the connection of each command changes: "-h dbserver -u admin -p" become the test
# server's socket and its root account. Exits 77 (skipped) without a server, except under CI.
set -euo pipefail
check=$1 source=$2
if [[ -z "${PW_MYSQL_SOCKET:-}" ]]; then
    echo "no MariaDB server for the test (PW_MYSQL_SOCKET is not set)"
    [[ "${CI:-}" == "true" ]] && exit 1
    exit 77
fi

# The commands: the indented lines of the README's server section that run mariadb.
mapfile -t commands < <(sed -n '/^## Jobs on a MySQL or MariaDB server/,/^## /p' "$source/README.md" |
    grep -E '^ {7}.*\bmariadb\b' | sed -E 's/^ +//')
((${#commands[@]} == 2)) || { echo "expected the README's two set-up commands, found ${#commands[@]}"; exit 1; }
all="${commands[*]}"
database=$(grep -oE 'CREATE DATABASE [A-Za-z0-9_]+;' <<<"$all" | head -1 | sed -E 's/CREATE DATABASE ([^;]+);/\1/')
user=$(grep -oE "CREATE USER '[^']+'" <<<"$all" | sed -E "s/CREATE USER '([^']+)'/\1/")
password=$(grep -oE "IDENTIFIED BY '[^']+'" <<<"$all" | sed -E "s/IDENTIFIED BY '([^']+)'/\1/")
[[ -n $database && -n $user && -n $password ]] || { echo "the README's commands name no database, user or password"; exit 1; }

admin() { command mariadb --no-defaults --socket="$PW_MYSQL_SOCKET" -uroot "$@"; }
# What the README's commands would meet on a new server: nothing of theirs yet.
admin -e "DROP DATABASE IF EXISTS \`$database\`; DROP DATABASE IF EXISTS \`${database}_aux\`;
          DROP USER IF EXISTS '$user'@'%'; DROP USER IF EXISTS 'pw_jobs_only'@'%';"

# mariadb as the commands call it, on the test server.
mariadb()
{
    local args=() skip=""
    for a in "$@"; do
        if [[ -n $skip ]]; then skip=""; continue; fi
        case $a in
        -h | -u) skip=1 ;;
        -p) ;;
        *) args+=("$a") ;;
        esac
    done
    admin "${args[@]}"
}
cd "$source"
for c in "${commands[@]}"; do
    echo "README: ${c:0:100} ..."
    eval "$c" || { echo "the README's command failed: $c"; exit 1; }
done

# An account with the rights on the job database alone, as the README had it before.
admin -e "CREATE USER 'pw_jobs_only'@'%' IDENTIFIED BY 'jobs-only';
          GRANT SELECT, INSERT, UPDATE, DELETE, EXECUTE ON \`$database\`.* TO 'pw_jobs_only'@'%';"

status=0
PW_README_MYSQL_HOST=127.0.0.1 PW_README_MYSQL_PORT="$PW_MYSQL_PORT" PW_README_MYSQL_DATABASE="$database" \
    PW_README_MYSQL_USER="$user" PW_README_MYSQL_PASSWORD="$password" \
    PW_README_MYSQL_JOBS_ONLY_USER=pw_jobs_only PW_README_MYSQL_JOBS_ONLY_PASSWORD=jobs-only \
    "$check" || status=$?
admin -e "DROP DATABASE IF EXISTS \`$database\`; DROP DATABASE IF EXISTS \`${database}_aux\`;
          DROP USER IF EXISTS '$user'@'%'; DROP USER IF EXISTS 'pw_jobs_only'@'%';"
exit "$status"
