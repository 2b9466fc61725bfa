# Services that the tests need, started on loopback for one test run and stopped by their pid.
# Sourced by scripts/test.sh; every function takes the run's temporary folder.

# Starts a private MariaDB server on a socket inside $1 and on a free loopback port, creates a
# test user with a password made for this run, and exports where the tests find it.
start_mariadb()
{
    local dir="$1/mariadb"
    command -v mariadbd >/dev/null 2>&1 || command -v mysqld >/dev/null 2>&1 || return 0
    local server
    server=$(command -v mariadbd || command -v mysqld)
    mkdir -p "$dir/data"
    mariadb-install-db --no-defaults --user=root --datadir="$dir/data" --skip-test-db >"$dir/install.log" 2>&1 || {
        echo "MariaDB: data folder could not be made (see $dir/install.log)"; return 1; }
    local port
    port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
    "$server" --no-defaults --user=root --datadir="$dir/data" --socket="$dir/s" --port="$port" \
        --bind-address=127.0.0.1 --pid-file="$dir/pid" --skip-name-resolve \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci >"$dir/server.log" 2>&1 &
    PW_MARIADB_PID=$!
    local i
    for i in $(seq 1 100); do
        mariadb --no-defaults --socket="$dir/s" -uroot -e 'select 1' >/dev/null 2>&1 && break
        sleep 0.1
    done
    local password
    password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
    mariadb --no-defaults --socket="$dir/s" -uroot -e \
        "CREATE USER 'pwtest'@'127.0.0.1' IDENTIFIED BY '$password'; GRANT ALL ON *.* TO 'pwtest'@'127.0.0.1';" || return 1
    export PW_MYSQL_HOST=127.0.0.1 PW_MYSQL_PORT="$port" PW_MYSQL_USER=pwtest PW_MYSQL_PASSWORD="$password"
    export PW_MYSQL_SOCKET="$dir/s"
    echo "MariaDB for the tests on 127.0.0.1:$port"
}

stop_mariadb()
{
    if [[ -n "${PW_MARIADB_PID:-}" ]]; then
        kill "$PW_MARIADB_PID" 2>/dev/null || true
        wait "$PW_MARIADB_PID" 2>/dev/null || true
        PW_MARIADB_PID=""
    fi
}
