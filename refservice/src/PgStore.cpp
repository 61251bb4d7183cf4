/*
 * Keeps settings, refused addresses, announcements and submissions in one PostgreSQL database that
 * several nodes use, and tells the nodes of changes through LISTEN and NOTIFY. Open connects,
 * migrates the schema and reads the settings on the caller's thread, then starts the thread that
 * runs Loop and uses the connection from then on. Public requests become jobs in a queue guarded
 * by a mutex; Loop runs them in order and returns their outcome through Post. Between jobs it
 * handles notifications, and after a lost connection it reconnects with growing pauses while the
 * settings in force stay as they are.
 */
#include "PgStore.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <set>

namespace jc::ref {

namespace {

// Used as a bare identifier in LISTEN and as a string in pg_notify. PostgreSQL folds bare
// identifiers to lower case, so a name with capitals would listen on a different channel from the
// one notified.
constexpr const char* kChannel = "jc_events";
// Taken while the schema is made or migrated, so that nodes starting together do it once.
constexpr long long kSchemaLock = 4245001;

// Each entry takes the schema from the version before it to its own number (index + 1).
const char* const kMigrations[] = {
    // 1
    "CREATE TABLE jc_verdict (id integer PRIMARY KEY CHECK (id = 1), kind text NOT NULL,"
    " open_flag bytea NOT NULL, version bytea NOT NULL, notes bytea NOT NULL, url bytea NOT NULL,"
    " raw bytea NOT NULL, changed_at timestamptz NOT NULL DEFAULT now());"
    "CREATE TABLE jc_refused (address text PRIMARY KEY, added_at timestamptz NOT NULL DEFAULT now());"
    "CREATE TABLE jc_announcements (id bigserial PRIMARY KEY, title bytea NOT NULL, content bytea NOT NULL,"
    " link bytea NOT NULL, node text NOT NULL, sent_at timestamptz NOT NULL DEFAULT now());"
    "CREATE TABLE jc_submissions (id bigserial PRIMARY KEY, kind text NOT NULL, peer text NOT NULL,"
    " answer bytea NOT NULL, message bytea NOT NULL, received_at bigint NOT NULL, node text NOT NULL);",
    // 2: the portal's locations; empty: each node's own. The guide's sources one a line.
    "CREATE TABLE jc_locations (id integer PRIMARY KEY CHECK (id = 1), playlist text NOT NULL DEFAULT '',"
    " guide text NOT NULL DEFAULT '', changed_at timestamptz NOT NULL DEFAULT now());",
};
// Open indexes the table with v - 1 up to kSchemaVersion, so a missing entry would be read past
// the end. A database already at a version never runs that version's entry again, so a schema
// change needs a new entry rather than an edit to an old one.
static_assert(sizeof(kMigrations) / sizeof(kMigrations[0]) == PgStore::kSchemaVersion,
              "one migration per schema version");

// These words are stored in jc_verdict.kind and read back by other nodes, so changing one makes
// existing rows unknown to KindFromName.
const char* KindName(Verdict v) {
    switch (v) {
        case Verdict::Current: return "current";
        case Verdict::Optional: return "optional";
        case Verdict::Forced: return "forced";
        case Verdict::Ban: return "ban";
        case Verdict::None: return "none";
        case Verdict::Raw: return "raw";
    }
    return "none";
}

// Searches through KindName, so the two directions cannot disagree on spelling. A new kind must be
// added to this list as well, or its rows are written but not recognised when read. On false, v is
// left untouched.
bool KindFromName(const std::string& s, Verdict& v) {
    for (Verdict k : {Verdict::Current, Verdict::Optional, Verdict::Forced, Verdict::Ban, Verdict::None, Verdict::Raw})
        if (s == KindName(k)) {
            v = k;
            return true;
        }
    return false;
}

// A result that clears itself.
struct Result {
    // May be null when libpq could not make a result: PQresultStatus reports that as a fatal
    // error, so Ok is false, and PQclear accepts it.
    PGresult* r = nullptr;
    explicit Result(PGresult* p) : r(p) {}
    ~Result() { PQclear(r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    bool Ok() const {
        auto s = PQresultStatus(r);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
    int Rows() const { return PQntuples(r); }
    // Results come in binary form: text and bytea are their bytes; numbers are cast to text.
    std::string At(int row, int col) const {
        // Takes the length from libpq instead of stopping at a zero byte, since bytea values may
        // contain one. An SQL NULL would read as an empty string.
        return std::string(PQgetvalue(r, row, col), static_cast<size_t>(PQgetlength(r, row, col)));
    }
};

// libpq ends its messages with a newline, which would break up log lines and replies. The result
// is never empty, so a caller always has something to report.
std::string ErrorOf(pg_conn* c) {
    std::string e = PQerrorMessage(c);
    while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
    return e.empty() ? "database error" : e;
}

// One statement with its parameters as raw bytes (bytea and text alike); binary results.
bool Exec(pg_conn* c, const char* sql, const std::vector<std::string>& params, std::unique_ptr<Result>& out,
          std::string& error) {
    // The arrays point into params without copying, so params has to outlive the call. No
    // parameter types are given and the server infers them. With the binary format, a number sent
    // as digits therefore needs a cast such as $1::text::bigint: the bytes are taken as text first
    // and converted afterwards. A plain bigint parameter would expect eight raw bytes.
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const auto& p : params) {
        values.push_back(p.data());
        lengths.push_back(static_cast<int>(p.size()));
        formats.push_back(1);
    }
    out = std::make_unique<Result>(PQexecParams(c, sql, static_cast<int>(params.size()), nullptr, values.data(),
                                                lengths.data(), formats.data(), 1));
    if (out->Ok()) return true;
    // The result's own message comes first; the connection's message serves when there is no
    // result or it says nothing.
    error = out->r ? PQresultErrorMessage(out->r) : "";
    if (error.empty()) error = ErrorOf(c);
    while (!error.empty() && error.back() == '\n') error.pop_back();
    return false;
}

bool Exec(pg_conn* c, const char* sql, const std::vector<std::string>& params, std::string& error) {
    std::unique_ptr<Result> r;
    return Exec(c, sql, params, r, error);
}

// Plain statements (several may be given at once), no parameters.
bool Run(pg_conn* c, const std::string& sql, std::string& error) {
    // PQexec accepts several statements in one string, which the migrations need and PQexecParams
    // refuses. It offers no parameters, so values belong in Exec.
    Result r(PQexec(c, sql.c_str()));
    if (r.Ok()) return true;
    error = r.r ? PQresultErrorMessage(r.r) : "";
    if (error.empty()) error = ErrorOf(c);
    while (!error.empty() && error.back() == '\n') error.pop_back();
    return false;
}

// Statements in one transaction: all or nothing.
template <typename Body>
bool Transaction(pg_conn* c, std::string& error, Body body) {
    // The body reports failure by returning false and sets error itself. The rollback writes its
    // own error elsewhere, so the caller still sees what went wrong first. Without a connection no
    // rollback is sent, as the server drops the open transaction with the session. The body must
    // not begin a transaction of its own.
    if (!Run(c, "BEGIN", error)) return false;
    if (body() && Run(c, "COMMIT", error)) return true;
    std::string ignored;
    if (PQstatus(c) == CONNECTION_OK) Run(c, "ROLLBACK", ignored);
    return false;
}

bool WriteVerdict(pg_conn* c, const VerdictSetting& v, std::string& error) {
    // The table holds a single row with id 1, so this inserts it the first time and overwrites
    // every setting in it afterwards.
    return Exec(c,
                "INSERT INTO jc_verdict (id, kind, open_flag, version, notes, url, raw) VALUES (1, $1, $2, $3, $4, $5, $6)"
                " ON CONFLICT (id) DO UPDATE SET kind = $1, open_flag = $2, version = $3, notes = $4, url = $5,"
                " raw = $6, changed_at = now()",
                {KindName(v.kind), v.openFlag, v.version, v.notes, v.url, v.raw}, error);
}

// Takes the wake-ups counted so far (none is an answer too: the descriptor does not block).
void DrainWake(int fd) {
    // Reading an eventfd returns its count and sets it back to zero, so one read clears however
    // many wake-ups have gathered. It needs a buffer of eight bytes.
    uint64_t n;
    (void)!read(fd, &n, sizeof n);
}

std::string JoinLines(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& i : items) out += (out.empty() ? "" : "\n") + i;
    return out;
}

// Reverses JoinLines and drops empty lines: "a\n\nb\n" gives "a" and "b", and an empty text gives
// an empty list. The last line needs no newline.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (end > at) out.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return out;
}

bool Notify(pg_conn* c, const std::string& payload, std::string& error) {
    return Exec(c, "SELECT pg_notify($1, $2)", {kChannel, payload}, error);
}

}  // namespace

// Only stores its arguments; nothing is connected until Open. The start values are offered to the
// database there, and what it already holds takes precedence for the verdict and the locations,
// while the refused addresses are added to those present.
PgStore::PgStore(std::string uri, std::string node, asio::any_io_executor loop, SharedEvents events,
                 VerdictSetting startVerdict, std::vector<std::string> startRefused,
                 SharedLocations startLocations)
    : uri_(std::move(uri)),
      node_(std::move(node)),
      loop_(std::move(loop)),
      events_(std::move(events)),
      startVerdict_(std::move(startVerdict)),
      startRefused_(std::move(startRefused)),
      startLocations_(std::move(startLocations)) {}

PgStore::~PgStore() { Close(); }

void PgStore::Log(const std::string& line) { std::fprintf(stderr, "jc-refservice: shared store: %s\n", line.c_str()); }

bool PgStore::Connect(std::string& error) {
    Disconnect();
    // Defaults first: what the address itself says overrides them.
    const char* keys[] = {"connect_timeout", "keepalives_idle", "keepalives_interval", "keepalives_count",
                          "application_name", "dbname", nullptr};
    std::string app = "jc-refservice " + node_;
    const char* values[] = {"5", "10", "5", "3", app.c_str(), uri_.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        error = conn_ ? ErrorOf(conn_) : "out of memory";
        Disconnect();
        return false;
    }
    // The server's notices ("relation already exists, skipping") are no news to an operator.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    // LISTEN belongs to the session, so every new connection has to issue it again. It comes
    // before the callers read the settings: a change committed after that reading still arrives as
    // a notification, whereas the other order would leave a gap.
    std::string listen = std::string("LISTEN ") + kChannel;
    if (!Run(conn_, listen, error)) {
        Disconnect();
        return false;
    }
    return true;
}

void PgStore::Disconnect() {
    // PQfinish is needed even for a connection that failed to open. The null afterwards lets this
    // be called repeatedly, and it is how Loop knows that it has to reconnect.
    if (conn_) PQfinish(conn_);
    conn_ = nullptr;
}

bool PgStore::Open(std::string& error) {
    auto fail = [&](const std::string& what) {
        error = "shared store " + uri_ + ": " + what;
        Disconnect();
        return false;
    };
    std::string e;
    if (!Connect(e)) return fail("cannot connect: " + e);
    int found = 0;
    bool newer = false;
    // Lock, migrations and start settings share one transaction. The advisory lock is released
    // when it ends, so a second node starting now waits and then finds the finished schema, and a
    // failure halfway leaves the database as it was.
    bool ok = Transaction(conn_, e, [&] {
        std::unique_ptr<Result> r;
        // Must come before the version is read, otherwise two nodes could both see the old version
        // and both migrate.
        if (!Exec(conn_, "SELECT pg_advisory_xact_lock($1::text::bigint)", {std::to_string(kSchemaLock)}, e) ||
            !Run(conn_, "CREATE TABLE IF NOT EXISTS jc_schema (version integer NOT NULL)", e) ||
            !Exec(conn_, "SELECT coalesce(max(version), 0)::text FROM jc_schema", {}, r, e))
            return false;
        found = std::atoi(r->At(0, 0).c_str());
        // Kept apart from an ordinary failure because no statement failed here and e is empty; the
        // message is built after the rollback.
        if (found > kSchemaVersion) {
            newer = true;
            return false;
        }
        // A database at version 1 with kSchemaVersion 2 runs only kMigrations[1]; a new one starts
        // from found = 0 and runs both.
        for (int v = found + 1; v <= kSchemaVersion; ++v) {
            if (!Run(conn_, kMigrations[v - 1], e)) {
                e = "migrating to schema version " + std::to_string(v) + ": " + e;
                return false;
            }
        }
        // Deleting first keeps jc_schema at one row, replaced only when the version moved.
        if (found < kSchemaVersion &&
            (!Run(conn_, "DELETE FROM jc_schema", e) ||
             !Exec(conn_, "INSERT INTO jc_schema VALUES ($1::text::integer)", {std::to_string(kSchemaVersion)}, e)))
            return false;
        // The first node to start brings its settings; later ones take what is there.
        if (!Exec(conn_,
                  "INSERT INTO jc_verdict (id, kind, open_flag, version, notes, url, raw)"
                  " VALUES (1, $1, $2, $3, $4, $5, $6) ON CONFLICT (id) DO NOTHING",
                  {KindName(startVerdict_.kind), startVerdict_.openFlag, startVerdict_.version, startVerdict_.notes,
                   startVerdict_.url, startVerdict_.raw},
                  e))
            return false;
        for (const auto& a : startRefused_)
            if (!Exec(conn_, "INSERT INTO jc_refused (address) VALUES ($1) ON CONFLICT DO NOTHING", {a}, e))
                return false;
        // Each location the database does not hold yet comes from the first node that names one;
        // the nodes running already are told when this one filled one in.
        std::unique_ptr<Result> held;
        if (!Exec(conn_, "SELECT playlist, guide FROM jc_locations WHERE id = 1", {}, held, e)) return false;
        bool noPlaylist = held->Rows() == 0 || held->At(0, 0).empty();
        bool noGuide = held->Rows() == 0 || held->At(0, 1).empty();
        // True when this node supplies at least one location that was missing. If the database has
        // a playlist but no guide and this node names both, the playlist stays, the guide is
        // filled in and the others are notified. If nothing was missing, the statement below
        // changes no location and nobody is told.
        bool fills = (noPlaylist && !startLocations_.playlist.empty()) || (noGuide && !startLocations_.guide.empty());
        return Exec(conn_,
                    "INSERT INTO jc_locations (id, playlist, guide) VALUES (1, $1::text, $2::text)"
                    " ON CONFLICT (id) DO UPDATE"
                    " SET playlist = CASE WHEN jc_locations.playlist = '' THEN $1::text ELSE jc_locations.playlist END,"
                    " guide = CASE WHEN jc_locations.guide = '' THEN $2::text ELSE jc_locations.guide END",
                    {startLocations_.playlist, JoinLines(startLocations_.guide)}, e) &&
               (!fills || Notify(conn_, "locations", e));
    });
    if (newer)
        return fail("the database's schema is version " + std::to_string(found) +
                    ", newer than this service knows (" + std::to_string(kSchemaVersion) +
                    "); run a newer jc-refservice");
    if (!ok) return fail(e);
    if (found < kSchemaVersion)
        Log("schema " + std::string(found ? "migrated from version " + std::to_string(found) : "created") +
            " to version " + std::to_string(kSchemaVersion));
    // The settings in force, straight to the state: the event loop does not run yet.
    if (!Refresh(e)) return fail("reading the shared settings: " + e);
    // The descriptor and stop_ must be ready before the thread starts, since Loop checks the flag
    // at once and waits on the descriptor.
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) return fail("no event descriptor");
    stop_ = false;
    thread_ = std::thread([this] { Loop(); });
    return true;
}

void PgStore::Close() {
    // The order is flag, wake, join, and only then the descriptor and the connection, because the
    // thread uses both until it ends. Loop may be sitting in a poll without a timeout, so the flag
    // alone would not be noticed. A second call, as from the destructor after an explicit Close,
    // finds nothing left to do.
    if (thread_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        Wake();
        thread_.join();
    }
    if (wakeFd_ >= 0) close(wakeFd_);
    wakeFd_ = -1;
    Disconnect();
}

void PgStore::Wake() {
    uint64_t one = 1;
    // A failed write means the counter is full: the thread wakes all the same.
    if (wakeFd_ >= 0) (void)!write(wakeFd_, &one, sizeof one);
}

// Callable from other threads, as it touches only the queue under its lock and the descriptor. The
// job is in the queue before the wake-up, so the thread finds it when it looks.
void PgStore::Enqueue(Job job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    Wake();
}

// Reads all the shared settings and hands them over in one piece. It uses conn_ directly, so it
// belongs to whoever owns the connection: Open before the thread starts, Loop after that. If any
// of the three queries fails, nothing is applied.
bool PgStore::Refresh(std::string& error, bool announced) {
    std::unique_ptr<Result> v, r, l;
    if (!Exec(conn_, "SELECT kind, open_flag, version, notes, url, raw FROM jc_verdict WHERE id = 1", {}, v, error) ||
        !Exec(conn_, "SELECT address FROM jc_refused", {}, r, error) ||
        !Exec(conn_, "SELECT playlist, guide FROM jc_locations WHERE id = 1", {}, l, error))
        return false;
    SharedLocations locations;
    if (l->Rows() == 1) {
        locations.playlist = l->At(0, 0);
        locations.guide = SplitLines(l->At(0, 1));
    }
    std::set<std::string> refused;
    for (int i = 0; i < r->Rows(); ++i) refused.insert(r->At(i, 0));
    // Stays empty when there is no row or its kind is unknown, for instance one written by a newer
    // node. The verdict callback is then skipped, while the refused addresses and locations are
    // still applied.
    std::optional<VerdictSetting> verdict;
    if (v->Rows() == 1) {
        VerdictSetting s;
        if (KindFromName(v->At(0, 0), s.kind)) {
            s.openFlag = v->At(0, 1);
            s.version = v->At(0, 2);
            s.notes = v->At(0, 3);
            s.url = v->At(0, 4);
            s.raw = v->At(0, 5);
            verdict = s;
        } else {
            Log("unknown verdict kind '" + v->At(0, 0) + "' in jc_verdict: keeping the one in force");
        }
    }
    // Everything is captured by value, because the function may run after this call has returned
    // and its results are cleared. The refused set replaces the former one as a whole, so
    // addresses allowed elsewhere disappear too.
    auto apply = [events = events_, verdict, refused = std::move(refused), locations, announced]() mutable {
        if (verdict) events.verdict(*verdict);
        events.refused(std::move(refused));
        if (events.locations) events.locations(locations, announced);
    };
    if (thread_.joinable())
        Post(std::move(apply));
    else
        apply();  // Open: the loop does not run yet
    return true;
}

void PgStore::Notifications() {
    // Each connection has its own server process, so the number is asked for anew instead of being
    // kept across reconnects.
    int self = PQbackendPID(conn_);
    bool refresh = false, locations = false;
    std::vector<std::string> pushes;
    while (PGnotify* n = PQnotifies(conn_)) {
        std::string payload = n->extra ? n->extra : "";
        // This node applied its own changes when they were written.
        if (n->be_pid != self) {
            // A push carries the announcement's id after the five characters of "push ", so "push
            // 42" leaves "42". Any payload other than a push or "locations" asks for a full
            // reading of the settings.
            if (payload.rfind("push ", 0) == 0)
                pushes.push_back(payload.substr(5));
            else if (payload == "locations")
                locations = true;
            else
                refresh = true;
        }
        PQfreemem(n);
    }
    std::string error;
    // One reading covers however many changes were announced, as Refresh fetches the current state
    // and not single changes. The locations flag is passed on so that the receiver can tell an
    // announced change of location from a plain reading.
    if ((refresh || locations) && !Refresh(error, locations)) Log("cannot read the shared settings: " + error);
    for (const auto& id : pushes) {
        std::unique_ptr<Result> r;
        if (!Exec(conn_, "SELECT title, content, link FROM jc_announcements WHERE id = $1::text::bigint", {id}, r,
                  error)) {
            Log("cannot read announcement " + id + ": " + error);
            continue;
        }
        // The announcement may have been deleted since it was notified; then there is nothing to
        // show.
        if (r->Rows() != 1) continue;
        Post([events = events_, t = r->At(0, 0), c = r->At(0, 1), l = r->At(0, 2)] { events.push(t, c, l); });
    }
}

void PgStore::Loop() {
    using Clock = std::chrono::steady_clock;
    auto backoff = std::chrono::milliseconds(100);
    auto nextTry = Clock::now();
    int attempts = 0;
    for (;;) {
        std::deque<Job> jobs;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Checked before the queue is taken, so on stopping the unfinished jobs are still in
            // jobs_, where the code after the loop answers them.
            if (stop_) break;
            jobs.swap(jobs_);
        }
        if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
            // While away: requests that cannot wait fail at once, submissions wait.
            std::deque<Job> keep;
            for (auto& j : jobs) {
                if (j.untilDone)
                    keep.push_back(std::move(j));
                else
                    j.failed("the shared store is unreachable (reconnecting)");
            }
            jobs.swap(keep);
            std::string error;
            // A new job can end the wait below early. Its round then only sorts the jobs, and a
            // new attempt is made no sooner than nextTry.
            if (Clock::now() >= nextTry) {
                ++attempts;
                if (Connect(error) && Refresh(error)) {
                    Log("connected again after " + std::to_string(attempts) + " attempt" + (attempts == 1 ? "" : "s") +
                        "; shared settings read again");
                    attempts = 0;
                    backoff = std::chrono::milliseconds(100);
                } else {
                    // Logs attempts 1, 10, 20 and so on, so a long outage does not flood the log.
                    if (attempts == 1 || attempts % 10 == 0)
                        Log("cannot reconnect (attempt " + std::to_string(attempts) + "): " + error + "; retrying");
                    Disconnect();
                    // The pause is set before it is doubled: 100 ms, 200, 400 and so on up to
                    // 3200, then 5000 from there on. A successful reconnect starts again at 100.
                    nextTry = Clock::now() + backoff;
                    backoff = std::min(backoff * 2, std::chrono::milliseconds(5000));
                }
            }
            if (!conn_) {
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    // Going backwards with push_front keeps the order: with A and B left and C
                    // queued meanwhile, B and then A go in front, giving A, B, C.
                    for (auto it = jobs.rbegin(); it != jobs.rend(); ++it) jobs_.push_front(std::move(*it));
                }
                auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextTry - Clock::now()).count();
                pollfd p{wakeFd_, POLLIN, 0};
                poll(&p, 1, static_cast<int>(std::max<long long>(wait, 0)));
                DrainWake(wakeFd_);
                continue;
            }
        }
        // Connected: run the jobs in order. Submissions that waited together are stored in one
        // transaction: one commit, one flush to disk, for all of them.
        bool alone = false;
        // Tells a lost connection from a statement the server refused. On true, the callers leave
        // the job in the deque and it goes back to the queue: a submission then waits for the
        // reconnect, and a job without untilDone is answered with a failure in the next round.
        auto lost = [&](const std::string& error) {
            if (PQstatus(conn_) == CONNECTION_OK) return false;
            Log("connection lost: " + error + "; keeping the settings in force and reconnecting");
            Disconnect();
            nextTry = Clock::now();
            return true;
        };
        while (!jobs.empty()) {
            // Counts the batchable jobs at the front, at most 500, and stops at the first other
            // job, so that jobs are not reordered. A count of one takes the single path below,
            // where the statement commits by itself.
            size_t batch = 0;
            while (!alone && batch < jobs.size() && batch < 500 && jobs[batch].batchable) ++batch;
            std::string error;
            if (batch > 1) {
                bool ok = Run(conn_, "BEGIN", error);
                for (size_t k = 0; ok && k < batch; ++k) ok = jobs[k].run(conn_, error);
                if (ok && Run(conn_, "COMMIT", error)) {
                    for (size_t k = 0; k < batch; ++k) {
                        // Called only after the COMMIT: until then a later job in the batch could
                        // still undo this one's row.
                        if (jobs.front().succeeded) jobs.front().succeeded();
                        jobs.pop_front();
                    }
                    continue;
                }
                if (lost(error)) break;
                std::string ignored;
                Run(conn_, "ROLLBACK", ignored);
                alone = true;  // one by one, so that what failed fails alone
                continue;
            }
            // Holds for one job only, after which batching is tried again. If the third of five
            // submissions is bad, the first two are stored singly after failed batches of five and
            // four, a batch of three fails, the third fails alone and the last two go through
            // together.
            alone = false;
            Job& j = jobs.front();
            if (j.run(conn_, error)) {
                if (j.succeeded) j.succeeded();
                jobs.pop_front();
                continue;
            }
            if (lost(error)) break;
            // The connection is fine and the statement itself failed, so trying again would not
            // help. The failed callback is called without a test here and on stopping, so every
            // job must set it, whereas succeeded may be empty.
            j.failed(error);
            jobs.pop_front();
        }
        if (!conn_) {
            std::lock_guard<std::mutex> lock(mutex_);
            for (auto it = jobs.rbegin(); it != jobs.rend(); ++it) jobs_.push_front(std::move(*it));
            continue;
        }
        // Done before the poll because libpq may have read notifications along with the answers to
        // the jobs just run. They would then sit in its memory without making the socket readable,
        // and the poll could sleep on them.
        Notifications();
        pollfd p[2] = {{wakeFd_, POLLIN, 0}, {PQsocket(conn_), POLLIN, 0}};
        // Waits without a timeout, so whatever needs this thread's attention must call Wake or
        // arrive on the database socket. Input consumed below is looked at by Notifications in the
        // next round.
        poll(p, 2, -1);
        if (p[0].revents) DrainWake(wakeFd_);
        if (p[1].revents && (!PQconsumeInput(conn_) || PQstatus(conn_) != CONNECTION_OK)) {
            Log("connection lost: " + ErrorOf(conn_) + "; keeping the settings in force and reconnecting");
            Disconnect();
            nextTry = Clock::now();
        }
    }
    // Stopping: what was not done is answered as not done.
    std::deque<Job> left;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        left.swap(jobs_);
    }
    for (auto& j : left) j.failed("the service is stopping");
}

void PgStore::Add(Submission s, std::function<void(int64_t, const std::string&)> done) {
    Job j;
    j.untilDone = true;
    j.batchable = true;
    // Shared between run, which learns the id, and succeeded, which reports it after the commit. A
    // run repeated after a rollback overwrites it, so the id of the discarded row is not reported.
    auto id = std::make_shared<int64_t>(0);
    j.run = [this, s, id](pg_conn* c, std::string& error) {
        std::unique_ptr<Result> r;
        // A receivedAt of 0 means no time was given; the time of storing is used, which after an
        // outage is later than the time of the call.
        int64_t when = s.receivedAt ? s.receivedAt : static_cast<int64_t>(std::time(nullptr));
        if (!Exec(c,
                  "INSERT INTO jc_submissions (kind, peer, answer, message, received_at, node)"
                  " VALUES ($1, $2, $3, $4, $5::text::bigint, $6) RETURNING id::text",
                  {s.kind, s.peer, s.answer, s.message, std::to_string(when), node_}, r, error))
            return false;
        *id = std::atoll(r->At(0, 0).c_str());
        return true;
    };
    // Only once committed: the client is answered then.
    j.succeeded = [this, done, id] { Post([done, id] { done(*id, std::string()); }); };
    j.failed = [this, done](const std::string& error) { Post([done, error] { done(0, error); }); };
    Enqueue(std::move(j));
}

void PgStore::All(std::function<void(std::vector<Submission>, const std::string&)> done) {
    Job j;
    // Runs on the store's thread and builds the whole list there, so the result's memory is
    // released before done is called. The list goes through Post, and on failure done gets an
    // empty list with the error.
    j.run = [this, done](pg_conn* c, std::string& error) {
        std::unique_ptr<Result> r;
        if (!Exec(c, "SELECT id::text, kind, peer, answer, message, received_at::text FROM jc_submissions ORDER BY id",
                  {}, r, error))
            return false;
        std::vector<Submission> all;
        for (int i = 0; i < r->Rows(); ++i) {
            Submission s;
            s.id = std::atoll(r->At(i, 0).c_str());
            s.kind = r->At(i, 1);
            s.peer = r->At(i, 2);
            s.answer = r->At(i, 3);
            s.message = r->At(i, 4);
            s.receivedAt = std::atoll(r->At(i, 5).c_str());
            all.push_back(std::move(s));
        }
        Post([done, all = std::move(all)]() mutable { done(std::move(all), std::string()); });
        return true;
    };
    j.failed = [this, done](const std::string& error) { Post([done, error] { done({}, error); }); };
    Enqueue(std::move(j));
}

void PgStore::Clear(Done done) {
    Job j;
    j.run = [this, done](pg_conn* c, std::string& error) {
        if (!Run(c, "DELETE FROM jc_submissions", error)) return false;
        Post([done] { done(std::string()); });
        return true;
    };
    j.failed = [this, done](const std::string& error) { Post([done, error] { done(error); }); };
    Enqueue(std::move(j));
}

// Writes the change and its notification in one transaction. PostgreSQL delivers a notification
// only on commit, so the nodes that read the settings on hearing it find the new values, and a
// change rolled back is not announced. Because it begins a transaction itself, this job must not
// be batchable. It calls no event for this node, and Notifications skips this node's own messages.
void PgStore::Share(const SharedChange& change, Done done) {
    Job j;
    j.run = [this, change, done](pg_conn* c, std::string& error) {
        using K = SharedChange::Kind;
        bool ok = Transaction(c, error, [&] {
            switch (change.kind) {
                case K::Verdict: return WriteVerdict(c, change.verdict, error) && Notify(c, "verdict", error);
                case K::Refuse:
                    // Refusing an address that is already refused succeeds and is announced all
                    // the same.
                    return Exec(c, "INSERT INTO jc_refused (address) VALUES ($1) ON CONFLICT DO NOTHING",
                                {change.address}, error) &&
                           Notify(c, "refused", error);
                case K::Allow:
                    return Exec(c, "DELETE FROM jc_refused WHERE address = $1", {change.address}, error) &&
                           Notify(c, "refused", error);
                case K::Reset: {
                    if (!WriteVerdict(c, change.verdict, error) || !Run(c, "DELETE FROM jc_refused", error))
                        return false;
                    for (const auto& a : change.refused)
                        if (!Exec(c, "INSERT INTO jc_refused (address) VALUES ($1) ON CONFLICT DO NOTHING", {a}, error))
                            return false;
                    // One message is enough for both parts, since the receivers read the verdict
                    // and the refused addresses together.
                    return Notify(c, "verdict", error);
                }
                case K::Playlist:
                    // Relies on the row that Open put in; an UPDATE would otherwise change nothing
                    // and still succeed. An empty playlist counts as not held, so the next node to
                    // start that names one fills it in.
                    return Exec(c, "UPDATE jc_locations SET playlist = $1, changed_at = now() WHERE id = 1",
                                {change.locations.playlist}, error) &&
                           Notify(c, "locations", error);
                case K::Guide:
                    return Exec(c, "UPDATE jc_locations SET guide = $1, changed_at = now() WHERE id = 1",
                                {JoinLines(change.locations.guide)}, error) &&
                           Notify(c, "locations", error);
                case K::Push: {
                    std::unique_ptr<Result> r;
                    // Only the id is sent, because a notification's payload is limited to less
                    // than 8000 bytes; the other nodes fetch the texts from the table. The id is
                    // read only after the insert has succeeded, as && stops before it otherwise.
                    return Exec(c,
                                "INSERT INTO jc_announcements (title, content, link, node) VALUES ($1, $2, $3, $4)"
                                " RETURNING id::text",
                                {change.title, change.content, change.link, node_}, r, error) &&
                           Notify(c, "push " + r->At(0, 0), error);
                }
            }
            return false;
        });
        if (ok) Post([done] { done(std::string()); });
        return ok;
    };
    j.failed = [this, done](const std::string& error) { Post([done, error] { done(error); }); };
    Enqueue(std::move(j));
}

}  // namespace jc::ref
