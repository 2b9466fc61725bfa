# Services that the tests need, started on loopback for one test run and stopped by their pid.
# Sourced by scripts/test.sh; every function takes the run's temporary folder.

# Starts a private MariaDB server on a socket and on a free loopback port, creates a test user
# with a password made for this run and the job database from plenwick/database/schema, and
# exports where the tests find them (PW_MYSQL_*). The data lives in memory (/dev/shm) where it
# can, because creating the schema's tables on disk takes seconds per test. Without a server
# binary the database tests skip, except under CI (CI=true), where that is an error.
start_mariadb()
{
    if ! command -v mariadbd >/dev/null 2>&1 && ! command -v mysqld >/dev/null 2>&1; then
        if [[ "${CI:-}" == "true" ]]; then
            echo "MariaDB: no server binary (mariadbd); the database tests need one under CI"
            return 1
        fi
        echo "MariaDB: no server binary; the database tests will be skipped"
        return 0
    fi
    local server
    server=$(command -v mariadbd || command -v mysqld)
    local dir
    if [[ -d /dev/shm && -w /dev/shm ]]; then
        dir=$(mktemp -d /dev/shm/pw-mariadb.XXXXXX)
    else
        dir="$1/mariadb"
        mkdir -p "$dir"
    fi
    PW_MARIADB_DIR="$dir"
    mkdir -p "$dir/data"
    mariadb-install-db --no-defaults --user=root --datadir="$dir/data" --skip-test-db >"$dir/install.log" 2>&1 || {
        echo "MariaDB: data folder could not be made (see $dir/install.log)"; return 1; }
    # A certificate authority and a server certificate of this run, so the server offers TLS
    # and the tests can require it and verify the server (PW_MYSQL_TLS_CA).
    local tls=()
    if command -v openssl >/dev/null 2>&1 &&
        openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Plenwick test CA" \
            -keyout "$dir/ca-key.pem" -out "$dir/ca.pem" >"$dir/tls.log" 2>&1 &&
        openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout "$dir/server-key.pem" \
            -out "$dir/server.csr" >>"$dir/tls.log" 2>&1 &&
        printf 'subjectAltName=IP:127.0.0.1,DNS:localhost\n' >"$dir/server.ext" &&
        openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca-key.pem" -CAcreateserial \
            -days 2 -extfile "$dir/server.ext" -out "$dir/server.pem" >>"$dir/tls.log" 2>&1; then
        tls=(--ssl-ca="$dir/ca.pem" --ssl-cert="$dir/server.pem" --ssl-key="$dir/server-key.pem")
    fi
    local port
    port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
    "$server" --no-defaults --user=root --datadir="$dir/data" --socket="$dir/s" --port="$port" \
        --bind-address=127.0.0.1 --pid-file="$dir/pid" --skip-name-resolve \
        --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
        --max-allowed-packet=256M --innodb-flush-method=fsync "${tls[@]}" >"$dir/server.log" 2>&1 &
    PW_MARIADB_PID=$!
    local i ready=""
    for i in $(seq 1 100); do
        if mariadb --no-defaults --socket="$dir/s" -uroot -e 'select 1' >/dev/null 2>&1; then ready=1; break; fi
        sleep 0.1
    done
    if [[ -z "$ready" ]]; then
        echo "MariaDB: the server did not start (see $dir/server.log)"; tail -n 20 "$dir/server.log"; return 1
    fi
    local password
    password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
    mariadb --no-defaults --socket="$dir/s" -uroot -e \
        "CREATE USER 'pwtest'@'127.0.0.1' IDENTIFIED BY '$password'; GRANT ALL ON *.* TO 'pwtest'@'127.0.0.1';" || return 1
    if [[ ${#tls[@]} -gt 0 ]]; then
        # A user the server admits over TLS only, as a server that requires TLS has them.
        mariadb --no-defaults --socket="$dir/s" -uroot -e \
            "CREATE USER 'pwtls'@'127.0.0.1' IDENTIFIED BY '$password' REQUIRE SSL; GRANT ALL ON *.* TO 'pwtls'@'127.0.0.1';" || return 1
        export PW_MYSQL_TLS_CA="$dir/ca.pem" PW_MYSQL_TLS_USER=pwtls
    fi
    { echo "CREATE DATABASE pw_jobs; USE pw_jobs;"; cat "$(dirname "${BASH_SOURCE[0]}")/../plenwick/database/schema/JobDatabase.sql"; } |
        mariadb --no-defaults --socket="$dir/s" -uroot || { echo "MariaDB: the job database script failed"; return 1; }
    export PW_MYSQL_HOST=127.0.0.1 PW_MYSQL_PORT="$port" PW_MYSQL_USER=pwtest PW_MYSQL_PASSWORD="$password"
    export PW_MYSQL_SOCKET="$dir/s" PW_MYSQL_DATABASE=pw_jobs
    echo "MariaDB for the tests on 127.0.0.1:$port, job database pw_jobs made from the schema script"
}

stop_mariadb()
{
    if [[ -n "${PW_MARIADB_PID:-}" ]]; then
        kill "$PW_MARIADB_PID" 2>/dev/null || true
        wait "$PW_MARIADB_PID" 2>/dev/null || true
        PW_MARIADB_PID=""
    fi
    if [[ "${PW_MARIADB_DIR:-}" == /dev/shm/pw-mariadb.* ]]; then
        rm -rf "$PW_MARIADB_DIR"
    fi
    PW_MARIADB_DIR=""
}

# Starts one Xvfb server for the tests that need a real display and exports its name in
# PW_TEST_DISPLAY; PW_REQUIRE_DISPLAY=1 makes those tests fail, not skip, without it.
start_xvfb()
{
    local dir="$1/xvfb"
    mkdir -p "$dir"
    export PW_REQUIRE_DISPLAY=1
    command -v Xvfb >/dev/null 2>&1 || { echo "Xvfb: not installed"; return 0; }
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display" >"$dir/server.log" 2>&1 &
    PW_XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
        [[ -s "$dir/display" ]] && break
        sleep 0.1
    done
    [[ -s "$dir/display" ]] || { echo "Xvfb: no display (see $dir/server.log)"; return 0; }
    export PW_TEST_DISPLAY=":$(head -n 1 "$dir/display")"
    echo "Xvfb for the tests on $PW_TEST_DISPLAY"
}

stop_xvfb()
{
    if [[ -n "${PW_XVFB_PID:-}" ]]; then
        kill "$PW_XVFB_PID" 2>/dev/null || true
        wait "$PW_XVFB_PID" 2>/dev/null || true
        PW_XVFB_PID=""
    fi
}

# Starts tftpd-hpa on a free loopback port over a private, world-writable folder (the server
# writes as "nobody"), as the phone's receiver of the viewer's upload, and exports where the
# tests find it (PW_TFTPD_PORT, PW_TFTPD_DIR). Without the server the upload tests against it
# skip, except under CI (CI=true), where that is an error.
start_tftpd()
{
    if ! command -v in.tftpd >/dev/null 2>&1; then
        if [[ "${CI:-}" == "true" ]]; then
            echo "tftpd-hpa: not installed; the upload tests need it under CI"
            return 1
        fi
        echo "tftpd-hpa: not installed; its upload tests will be skipped"
        return 0
    fi
    local dir="$1/tftpd"
    mkdir -p "$dir/root"
    chmod 1777 "$dir/root"
    local port
    port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()')
    in.tftpd --foreground --listen --address "127.0.0.1:$port" --secure --create --user nobody \
        --blocksize 65464 "$dir/root" >"$dir/server.log" 2>&1 &
    PW_TFTPD_PID=$!
    sleep 0.2
    kill -0 "$PW_TFTPD_PID" 2>/dev/null || { echo "tftpd-hpa: the server did not start (see $dir/server.log)"; PW_TFTPD_PID=""; return 1; }
    export PW_TFTPD_PORT="$port" PW_TFTPD_DIR="$dir/root"
    echo "tftpd-hpa for the tests on 127.0.0.1:$port"
}

# Stops the server and the children it started for transfers (they ignore SIGTERM for a while).
stop_tftpd()
{
    if [[ -n "${PW_TFTPD_PID:-}" ]]; then
        local children
        children=$(pgrep -P "$PW_TFTPD_PID" 2>/dev/null || true)
        kill "$PW_TFTPD_PID" 2>/dev/null || true
        local child
        for child in $children; do kill -KILL "$child" 2>/dev/null || true; done
        wait "$PW_TFTPD_PID" 2>/dev/null || true
        PW_TFTPD_PID=""
    fi
}

# Starts a private CUPS server on a socket with two queues of the test PDF printer
# (scripts/cups/pw-test-pdf.ppd: papers with margins, two trays, portrait and landscape) whose
# jobs' PDF bytes are written to files, and exports where the tests find them: CUPS_SERVER (the
# socket), PW_CUPS_QUEUE (the default queue, written to PW_CUPS_OUT/<queue>.pdf) and
# PW_CUPS_OUT. Without cupsd the printing tests that need it skip, except under CI (CI=true).
start_cups()
{
    if ! command -v cupsd >/dev/null 2>&1; then
        if [[ "${CI:-}" == "true" ]]; then
            echo "CUPS: no cupsd; the printer tests need one under CI"
            return 1
        fi
        echo "CUPS: no cupsd; the printer tests will be skipped"
        return 0
    fi
    # The filters run as the spooler's user, which must reach the spool files: the server gets a
    # folder of its own that others may pass through (the run's folder is private to this user).
    local dir
    dir=$(mktemp -d "${TMPDIR:-/tmp}/pw-cups.XXXXXX")
    chmod 711 "$dir"
    PW_CUPS_DIR="$dir"
    mkdir -p "$dir/root/ppd" "$dir/spool/tmp" "$dir/log" "$dir/cache" "$dir/state" "$dir/out"
    chmod 1777 "$dir/out" "$dir/spool/tmp"
    cat >"$dir/cups-files.conf" <<CONF
FileDevice Yes
ServerRoot $dir/root
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
ServerBin /usr/lib/cups
DataDir /usr/share/cups
CONF
    cat >"$dir/cupsd.conf" <<CONF
Listen $dir/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
    cp "$dir/cupsd.conf" "$dir/root/cupsd.conf"
    cp "$dir/cups-files.conf" "$dir/root/cups-files.conf"
    cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
    PW_CUPSD_PID=$!
    local i
    for i in $(seq 1 100); do
        [[ -S "$dir/cups.sock" ]] && break
        sleep 0.1
    done
    [[ -S "$dir/cups.sock" ]] || { echo "CUPS: no socket (see $dir/log)"; return 0; }
    export CUPS_SERVER="$dir/cups.sock"
    local ppd
    ppd="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/cups/pw-test-pdf.ppd"
    local queue
    for queue in Studio_PDF Office_PDF Proof_PDF; do
        lpadmin -p "$queue" -E -v "file://$dir/out/$queue.pdf" -P "$ppd" >>"$dir/log/lpadmin.log" 2>&1 ||
            { echo "CUPS: $queue not made (see $dir/log/lpadmin.log)"; return 0; }
    done
    lpadmin -d Studio_PDF >>"$dir/log/lpadmin.log" 2>&1
    export PW_CUPS_QUEUE=Studio_PDF PW_CUPS_OUT="$dir/out"
    echo "CUPS for the tests on $CUPS_SERVER (queues Studio_PDF, Office_PDF, Proof_PDF)"
}

stop_cups()
{
    if [[ -n "${PW_CUPSD_PID:-}" ]]; then
        kill "$PW_CUPSD_PID" 2>/dev/null || true
        wait "$PW_CUPSD_PID" 2>/dev/null || true
        PW_CUPSD_PID=""
    fi
    if [[ -n "${PW_CUPS_DIR:-}" ]]; then
        rm -rf "$PW_CUPS_DIR"
        PW_CUPS_DIR=""
    fi
}
