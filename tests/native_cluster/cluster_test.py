#!/usr/bin/env python3
"""Two service nodes behind HAProxy sharing one PostgreSQL 15, all started by scripts/cluster in a
temporary folder (PostgreSQL as an unprivileged user) and stopped at the end.

usage: cluster_test.py JC_REFSERVICE_BINARY

Every client here talks through HAProxy, as viewers would; the nodes' control ports are the
operator's. Each step prints what it measured; the first failed check ends the run with a message
saying which and why (exit code 1).
"""
import json
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time
import uuid

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CLUSTER = os.path.join(TOP, "scripts", "cluster")
HOST = os.environ.get("JC_REFSERVICE_HOST", "127.0.0.1")
# The viewers' own address, other than the one HAProxy connects to the nodes from (127.0.0.1):
# HAProxy hands it on in a PROXY line, so the nodes must see this one.
SOURCE = HOST if HOST != "127.0.0.1" else "127.0.0.2"


def G(text):
    return text.encode("gbk")


def report(ip):
    return G("版本验证版") + b"v1.0.2" + G("本取ip") + ip.encode() + G("外网取归属地广东省深圳市省份")


def feedback(marker, ip="10.9.9.9"):
    return (G("内容发聩dsadsadasdsadazcx{张三}<a@b.cn>《") + marker.encode() + G("》ip(") + ip.encode() + b")" +
            G("北京市地址"))


CURRENT_YES = G("版本为最新版本是否") + G("是") + G("开播")
CURRENT_NO = G("版本为最新版本是否") + G("否") + G("开播")
BANNED = G("您的ip被封")
FEEDBACK_DONE = G("内容反馈成功")


class Failure(Exception):
    pass


def check(cond, what):
    if not cond:
        raise Failure(what)


def wait_until(cond, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = cond()
        if value:
            return value
        time.sleep(0.02)
    raise Failure("%s (waited %.0f s)" % (what, seconds))


class Client:
    """A viewer's connection through HAProxy."""

    def __init__(self, port, name=""):
        self.name = name
        self.sock = socket.create_connection((HOST, port), timeout=5, source_address=(SOURCE, 0))
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buf = b""
        self.closed = False

    def send(self, data):
        self.sock.sendall(data)

    def expect(self, wanted, seconds=5):
        """Reads until wanted is among the bytes received; returns the time it took."""
        start = time.monotonic()
        deadline = start + seconds
        while wanted not in self.buf:
            left = deadline - time.monotonic()
            if left <= 0 or self.closed:
                raise Failure("%s: %r did not arrive in %.0f s (got %r)" % (self.name, wanted, seconds, self.buf[-200:]))
            self.sock.settimeout(left)
            try:
                got = self.sock.recv(65536)
            except socket.timeout:
                continue
            if not got:
                self.closed = True
            self.buf += got
        i = self.buf.index(wanted)
        self.buf = self.buf[i + len(wanted):]
        return time.monotonic() - start

    def answered(self, ip, wanted):
        """Sends a version report; whether wanted comes back at once (for polling a change)."""
        self.send(report(ip))
        try:
            self.expect(wanted, 0.05)
            return True
        except Failure:
            return False

    def wait_closed(self, seconds=10):
        deadline = time.monotonic() + seconds
        while not self.closed and time.monotonic() < deadline:
            self.sock.settimeout(max(0.01, deadline - time.monotonic()))
            try:
                got = self.sock.recv(65536)
            except socket.timeout:
                continue
            except OSError:
                got = b""
            if not got:
                self.closed = True
            self.buf += got
        return self.closed

    def close(self):
        self.sock.close()


def submit(port, message, seconds=20):
    """One submission on its own connection; the answer (empty when none came)."""
    with socket.create_connection((HOST, port), timeout=5, source_address=(SOURCE, 0)) as s:
        s.sendall(message)
        s.settimeout(seconds)
        got = b""
        deadline = time.monotonic() + seconds
        while FEEDBACK_DONE not in got and time.monotonic() < deadline:
            s.settimeout(max(0.01, deadline - time.monotonic()))
            try:
                part = s.recv(4096)
            except socket.timeout:
                break
            if not part:
                break
            got += part
        return got


class Cluster:
    def __init__(self, binary):
        top = tempfile.mkdtemp(prefix="jc-cluster-")
        os.chmod(top, 0o755)  # PostgreSQL's unprivileged user must reach its folder inside
        self.dir = os.path.join(top, "c")
        self.env = dict(os.environ, JC_CLUSTER_HOST=HOST)
        self.run("start", binary, "2")
        self.vars = {}
        for line in open(os.path.join(self.dir, "cluster.env")):
            k, _, v = line.strip().partition("=")
            self.vars[k] = v.strip("'")

    def run(self, *args):
        r = subprocess.run([CLUSTER, args[0], self.dir] + list(args[1:]), env=self.env, capture_output=True,
                           text=True, timeout=120)
        if r.returncode != 0:
            raise Failure("scripts/cluster %s: %s%s" % (" ".join(args), r.stdout, r.stderr))
        return r.stdout

    def port(self, name):
        return int(self.vars[name])

    def ctl(self, node, *words):
        r = subprocess.run([self.vars["JC_CLUSTER_BIN"], "ctl", "--control-port", self.vars["JC_NODE%d_CONTROL" % node]]
                           + list(words), capture_output=True, timeout=30)
        # ctl writes the data lines and OK on its output, ERR on its error output.
        return r.returncode, (r.stdout + r.stderr).decode("latin-1").splitlines()

    def must(self, node, *words):
        code, lines = self.ctl(node, *words)
        check(code == 0, "node %d: %s answered %r" % (node, " ".join(words), lines))
        return lines

    def sql(self, query):
        r = subprocess.run(["psql", "-X", "-A", "-t", "-F", "|", "-v", "ON_ERROR_STOP=1", self.vars["JC_PG_URI"], "-c",
                            query], capture_output=True, text=True, timeout=30)
        check(r.returncode == 0, "psql %r: %s" % (query, r.stderr))
        return [line for line in r.stdout.splitlines() if line]

    def log(self, node):
        with open(os.path.join(self.dir, "node%d.log" % node), encoding="utf-8", errors="replace") as f:
            return f.read()

    def stop(self):
        self.run("stop")
        os.rmdir(os.path.dirname(self.dir))


def submit_answered(port, prefix, count, answered):
    """count submissions through HAProxy, each of which must be answered; their markers go to answered."""
    for i in range(count):
        marker = "%s-%d-%s" % (prefix, i, uuid.uuid4().hex[:8])
        got = submit(port, feedback(marker))
        check(FEEDBACK_DONE in got, "submission %s was not answered: %r" % (marker, got))
        answered.append(marker)


def check_all_stored(cluster, answered, when):
    messages = cluster.sql("SELECT convert_from(message, 'GBK') FROM jc_submissions")
    missing = [m for m in answered if not any(m in msg for msg in messages)]
    check(not missing, "answered submissions missing from PostgreSQL %s: %r" % (when, missing))


def reported_ips(cluster, node):
    """The addresses the version reports on a node named, from its session log."""
    ips = set()
    for line in cluster.must(node, "SESSION-LOG")[:-1]:
        parts = line.split(" ")
        if len(parts) == 3 and parts[1] == "version":
            raw = bytes.fromhex(parts[2])
            start = raw.find(G("本取ip")) + len(G("本取ip"))
            ips.add(raw[start:raw.find(G("外网取归属地"))].decode())
    return ips


def read_to_end(sock, seconds=5):
    """What a connection sends until it closes."""
    got = b""
    sock.settimeout(seconds)
    while True:
        part = sock.recv(65536)
        if not part:
            return got
        got += part


def node_get(cluster, node, target):
    """An HTTP GET straight to a node's HTTP port (with the PROXY line HAProxy would send); the body.
    node: the cluster's node number, or a dict of an extra node's ports."""
    port = node["http"] if isinstance(node, dict) else cluster.port("JC_NODE%d_HTTP" % node)
    with socket.create_connection((HOST, port), timeout=5) as h:
        h.sendall(("PROXY TCP4 %s %s 40000 %d\r\nGET %s HTTP/1.0\r\nHost: %s:%d\r\n\r\n"
                   % (SOURCE, HOST, port, target, HOST, port)).encode())
        got = read_to_end(h)
    head, _, body = got.partition(b"\r\n\r\n")
    check(head.startswith(b"HTTP/1.1 200") or head.startswith(b"HTTP/1.0 200"),
          "node %s answered %s with %r" % (node, target, head[:200]))
    return body.decode("utf-8")


def shared_locations(c):
    """PLAYLIST and GUIDE given to one node change what the other node's portal serves."""
    folder = os.path.join(c.dir, "shared")
    os.makedirs(folder)
    name = "集群频道" + uuid.uuid4().hex[:6]
    playlist = os.path.join(folder, "cluster.m3u8")
    with open(playlist, "w", encoding="utf-8") as f:
        f.write('#EXTM3U\n#EXTINF:-1 tvg-id="jc.cluster1" group-title="集群",%s\nhttp://example.org/c1.m3u8\n' % name)
    title = "集群节目" + uuid.uuid4().hex[:6]
    now = time.time()
    stamp = lambda t: time.strftime("%Y%m%d%H%M%S +0000", time.gmtime(t))
    guide = os.path.join(folder, "cluster.xml")
    with open(guide, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<tv><channel id="jc.cluster1"><display-name>%s</display-name>'
                '</channel><programme start="%s" stop="%s" channel="jc.cluster1"><title>%s</title></programme></tv>\n'
                % (name, stamp(now - 3600), stamp(now + 3600), title))
    sample = "霁川剧场一台"  # a channel of the sample playlist each node serves by its own settings
    check(sample in node_get(c, 2, "/api/channels"), "node 2 does not serve the sample channels at first")
    def guide_target():
        # The guide is asked for by the portal's id of the channel, as the pages do.
        ids = [ch["id"] for ch in json.loads(node_get(c, 1, "/api/channels")) if ch["tvgId"] == "jc.cluster1"]
        check(ids, "node 1 does not serve the channel of the shared playlist")
        return "/api/guide?channel=%s&from=%d&to=%d" % (ids[0], now - 7200, now + 7200)
    cases = [
        # (node given the command, the command, node asked, what it serves, what it must hold or lack)
        ("playlist", 1, ["PLAYLIST", playlist], 2, lambda: "/api/channels", [name], [sample]),
        ("guide", 2, ["GUIDE", guide], 1, guide_target, [title], []),
        ("each node's own playlist again", 2, ["PLAYLIST", "-"], 1, lambda: "/api/channels", [sample], [name]),
    ]
    for what, given, command, asked, target, present, absent in cases:
        path = target()
        start = time.monotonic()
        c.must(given, *command)

        def served():
            body = node_get(c, asked, path)
            return all(p in body for p in present) and not any(a in body for a in absent)
        wait_until(served, 20, "%s given to node %d: node %d did not serve it" % (what, given, asked))
        print("step 3b: %s given to node %d served by node %d in %.1f ms"
              % (what, given, asked, (time.monotonic() - start) * 1000))
    check(c.sql("SELECT playlist || '|' || guide FROM jc_locations") == ["|" + guide],
          "jc_locations holds %r" % c.sql("SELECT playlist, guide FROM jc_locations"))
    code, lines = c.ctl(1, "PLAYLIST", os.path.join(folder, "missing.m3u8"))
    check(code == 1 and "cannot be read" in lines[-1], "a playlist that cannot be read was taken: %r" % lines)
    c.must(1, "GUIDE", "-")

    # A node's own --playlist fills the shared one while that is empty (the running nodes take
    # it too); a node started later with another one takes the shared one.
    lists = {}
    for key in ("first", "second"):
        lists[key] = (os.path.join(folder, key + ".m3u8"), "%s频道%s" % (key, uuid.uuid4().hex[:6]))
        with open(lists[key][0], "w", encoding="utf-8") as f:
            f.write("#EXTM3U\n#EXTINF:-1,%s\nhttp://example.org/%s.m3u8\n" % (lists[key][1], key))
    extra = []
    try:
        for key, asked, present, absent in [
            ("first", 2, lists["first"][1], sample),
            ("second", "self", lists["first"][1], lists["second"][1]),
        ]:
            start = time.monotonic()
            extra.append(extra_node(c, "extra-" + key, ["--playlist", lists[key][0]]))
            node = extra[-1][1] if asked == "self" else asked
            wait_until(lambda: present in node_get(c, node, "/api/channels") and
                       absent not in node_get(c, node, "/api/channels"),
                       20, "a node started with the %s playlist: %s does not serve the shared one"
                       % (key, "itself" if asked == "self" else "node %d" % asked))
            print("step 3b: a node started with the %s playlist; %s serves the shared one %.1f ms after its start"
                  % (key, "it" if asked == "self" else "node %d" % asked, (time.monotonic() - start) * 1000))
    finally:
        for proc, _ in extra:
            proc.terminate()
            proc.wait(10)
    c.must(1, "PLAYLIST", "-")


def extra_node(c, name, args):
    """One more node on the shared store, outside HAProxy; (process, its ports) once it is ready."""
    proc = subprocess.Popen([c.vars["JC_CLUSTER_BIN"], "--host", HOST, "--session-port", "0", "--submit-port", "0",
                             "--http-port", "0", "--control-port", "0", "--data", os.path.join(c.dir, name),
                             "--store", c.vars["JC_PG_URI"], "--node", name, "--proxy-protocol", "yes"] + args,
                            stdout=subprocess.PIPE, stderr=open(os.path.join(c.dir, name + ".log"), "w"), text=True)
    line = proc.stdout.readline()
    check(line.startswith("jc-refservice ready"), "node %s did not start: %r" % (name, line))
    ports = dict(w.split("=", 1) for w in line.split()[2:])
    return proc, {"http": int(ports["http"])}


def main():
    binary = sys.argv[1]
    cluster = Cluster(binary)
    try:
        run_steps(cluster)
    finally:
        cluster.stop()
    print("cluster test: all steps passed")


def run_steps(c):
    lb_session, lb_submit = c.port("JC_LB_SESSION"), c.port("JC_LB_SUBMIT")
    # 1. Clients through HAProxy land on both nodes.
    clients = {}
    for i in range(8):
        ip = "10.0.0.%d" % (i + 1)
        cl = Client(lb_session, "client " + ip)
        cl.send(report(ip))
        cl.expect(CURRENT_YES)
        clients[ip] = cl
    on = {n: reported_ips(c, n) for n in (1, 2)}
    print("step 1: clients on node 1: %s; on node 2: %s" % (sorted(on[1]), sorted(on[2])))
    check(on[1] and on[2], "clients did not land on both nodes: %r" % on)
    check(on[1] | on[2] == set(clients), "some clients' reports reached no node: %r" % on)
    # The HTTP port through HAProxy too: the IP-location reply names the viewer's address.
    with socket.create_connection((HOST, c.port("JC_LB_HTTP")), timeout=5, source_address=(SOURCE, 0)) as h:
        h.sendall(b"GET /cityjson HTTP/1.0\r\n\r\n")
        page = read_to_end(h)
    check(('"cip": "%s"' % SOURCE).encode() in page, "the IP-location reply through HAProxy was %r" % page)
    b_ips = sorted(on[2])
    b_clients = [clients[ip] for ip in b_ips]

    # 2. An operator command given to node 1 reaches the clients on node 2.
    title = G("停播通知") + uuid.uuid4().hex[:6].encode()

    def verdict_check():
        return lambda: b_clients[0].answered(b_ips[0], CURRENT_NO)

    def refused_check():
        return lambda: b_clients[-1].answered(b_ips[-1], BANNED)

    def refused_connection_check():
        # b_clients[0] reports an address nobody refused: only its connection's is.
        return lambda: b_clients[0].answered(b_ips[0], BANNED)

    def push_check():
        def all_got():
            for cl in b_clients:
                cl.expect(G("公告到来标sdasds") + title, 5)
            return True
        return all_got

    cases = [
        ("verdict", ["VERDICT", "current", "no"], verdict_check),
        ("refused address", ["IP-REFUSE", b_ips[-1]], refused_check),
        ("refused connection address", ["IP-REFUSE", SOURCE], refused_connection_check),
        ("announcement", ["PUSH", title.hex(), G("今晚维护").hex(), b"http://example.org/".hex()], push_check),
    ]
    for name, command, make in cases:
        poll = make()
        start = time.monotonic()
        c.must(1, *command)
        wait_until(poll, 10, "%s given to node 1 did not reach node 2's client" % name)
        print("step 2: %s given to node 1 reached node 2's client in %.1f ms" % (name, (time.monotonic() - start) * 1000))
    # Back: the refused client is allowed again, the verdict current yes, on node 2 this time.
    refused_submission = submit(lb_submit, feedback("refused-" + uuid.uuid4().hex[:8]))
    check(G("ip禁止") in refused_submission, "a submission from a refused address was answered %r" % refused_submission)
    c.must(2, "IP-ALLOW", b_ips[-1])
    c.must(2, "IP-ALLOW", SOURCE)
    c.must(2, "VERDICT", "current", "yes")
    a_client = clients[sorted(on[1])[0]]

    wait_until(lambda: a_client.answered(sorted(on[1])[0], CURRENT_YES), 10, "verdict given to node 2 did not reach node 1's client")
    check(c.sql("SELECT count(*) FROM jc_refused") == ["0"], "IP-ALLOW left the address in jc_refused")

    # 3. Submissions through HAProxy: all in PostgreSQL, stored by both nodes.
    answered = []
    submit_answered(lb_submit, "first", 20, answered)
    check_all_stored(c, answered, "")
    rows = c.sql("SELECT node FROM jc_submissions")
    nodes = set(rows)
    peers = set(c.sql("SELECT DISTINCT peer FROM jc_submissions"))
    check(peers == {SOURCE}, "the nodes stored the submitters' address as %r, not %s" % (peers, SOURCE))
    print("step 3: %d submissions through HAProxy, all in PostgreSQL, stored by %s" % (len(answered), sorted(nodes)))
    check(nodes == {"node1", "node2"}, "submissions were not stored by both nodes: %r" % nodes)
    code, lines = c.ctl(2, "SUBMISSIONS")
    check(code == 0 and lines[-1] == "OK %d" % len(rows), "node 2's SUBMISSIONS lists %r, not the %d stored" % (lines[-1:], len(rows)))

    # 3b. The portal's locations set on one node: every node reads its channels and guide from there.
    shared_locations(c)

    # 4. Node 1 killed: node 2's clients keep their sessions and heartbeats; nothing committed is lost.
    c.run("kill-node", "1")
    for ip in sorted(on[1]):
        check(clients[ip].wait_closed(10), "client %s on the killed node was not disconnected" % ip)
    heartbeats_before = sum(1 for line in c.must(2, "SESSION-LOG") if " heartbeat " in line)
    for cl in b_clients:
        cl.send(G("心跳"))
    wait_until(lambda: sum(1 for line in c.must(2, "SESSION-LOG") if " heartbeat " in line) >= heartbeats_before + len(b_clients),
               10, "node 2 did not get its clients' heartbeats after node 1 died")
    for cl in b_clients:
        check(not cl.closed, "%s lost its session when node 1 died" % cl.name)
    title2 = G("节点") + uuid.uuid4().hex[:6].encode()
    c.must(2, "PUSH", title2.hex(), "-", "-")
    for cl in b_clients:
        cl.expect(G("公告到来标sdasds") + title2, 5)
    submit_answered(lb_submit, "after-kill", 10, answered)
    check_all_stored(c, answered, "after node 1 was killed")
    print("step 4: node 1 killed; node 2's %d clients kept sessions and heartbeats; %d answered submissions all stored"
          % (len(b_clients), len(answered)))

    # 5. PostgreSQL stopped and started again: sessions go on with what the nodes knew,
    #    submissions are answered only once stored, both nodes reconnect.
    c.run("start-node", "1")
    c.run("pg-stop")
    # Node 2 answers with the verdict it last knew.
    check(b_clients[0].answered(b_ips[0], CURRENT_YES) or b_clients[0].expect(CURRENT_YES, 5) is not None,
          "node 2 gave no verdict while PostgreSQL was down")
    code, lines = c.ctl(2, "VERDICT", "current", "no")
    check(code == 1 and lines and lines[-1].startswith("ERR shared store"),
          "a verdict given while PostgreSQL was down was not refused: exit %d, %r" % (code, lines))
    results = {}

    def send_one(marker):
        results[marker] = (submit(lb_submit, feedback(marker), 60), time.monotonic())

    threads = []
    for i in range(6):
        marker = "pg-down-%d-%s" % (i, uuid.uuid4().hex[:8])
        t = threading.Thread(target=send_one, args=(marker,))
        t.start()
        threads.append(t)
    # An observation window, not a wait for something: no answer may come while the database
    # is away (the submissions reach a node in far less than this on loopback).
    time.sleep(2)
    check(not results, "submissions were answered while PostgreSQL was stopped: %r" % list(results))
    restarted = time.monotonic()
    c.run("pg-start")
    for t in threads:
        t.join(70)
    for marker, (got, when) in results.items():
        check(FEEDBACK_DONE in got, "submission %s sent while PostgreSQL was down was not answered" % marker)
        check(when >= restarted, "submission %s was answered before PostgreSQL was back" % marker)
        answered.append(marker)
    check(len(results) == 6, "only %d of 6 submissions came back" % len(results))
    check_all_stored(c, answered, "after PostgreSQL restarted")
    # Both nodes listen again: a change on one reaches the other's clients, both ways.
    # Node 1 has no clients: once HAProxy's checks see it up again, leastconn sends the next one there.
    extra = []

    def client_on_node1():
        ip = "10.0.1.%d" % (len(extra) + 1)
        cl = Client(lb_session, "client " + ip)
        cl.send(report(ip))
        cl.expect(CURRENT_YES)
        extra.append(cl)
        return cl if ip in reported_ips(c, 1) else None
    new = wait_until(client_on_node1, 20, "no new client reached the restarted node 1")
    other_client, other_ip = b_clients[0], b_ips[0]
    start = time.monotonic()
    title3 = G("恢复") + uuid.uuid4().hex[:6].encode()
    c.must(2, "PUSH", title3.hex(), "-", "-")
    new.expect(G("公告到来标sdasds") + title3, 10)
    print("step 5: after PostgreSQL restarted, a PUSH on node 2 reached node 1's client in %.1f ms"
          % ((time.monotonic() - start) * 1000))
    start = time.monotonic()
    c.must(1, "VERDICT", "current", "no")

    wait_until(lambda: other_client.answered(other_ip, CURRENT_NO), 10, "after PostgreSQL restarted, a verdict on node 1 did not reach node 2")
    print("step 5: after PostgreSQL restarted, a verdict on node 1 reached node 2's client in %.1f ms; "
          "%d answered submissions all stored" % ((time.monotonic() - start) * 1000, len(answered)))
    check("connected again" in c.log(2), "node 2's log does not say it reconnected:\n" + c.log(2))

    # 6. A database whose schema is newer than the node knows: the node refuses to start.
    c.sql("UPDATE jc_schema SET version = version + 1")
    r = subprocess.run([c.vars["JC_CLUSTER_BIN"], "--host", HOST, "--session-port", "0", "--submit-port", "0",
                        "--http-port", "0", "--control-port", "0", "--data", os.path.join(c.dir, "node3"),
                        "--store", c.vars["JC_PG_URI"]], capture_output=True, text=True, timeout=30)
    c.sql("UPDATE jc_schema SET version = version - 1")
    check(r.returncode == 1 and "newer than this service knows" in r.stderr,
          "a node started on a newer schema: exit %d, %r" % (r.returncode, r.stderr))
    print("step 6: newer schema refused: %s" % r.stderr.strip())
    # A database of the version before (no shared locations yet): a node migrates it at start.
    c.sql("DROP TABLE jc_locations; UPDATE jc_schema SET version = 1")
    proc, _ = extra_node(c, "upgrade", [])
    proc.terminate()
    proc.wait(10)
    with open(os.path.join(c.dir, "upgrade.log"), encoding="utf-8", errors="replace") as f:
        log = f.read()
    check("schema migrated from version 1 to version 2" in log, "the node did not migrate version 1: %r" % log)
    check(c.sql("SELECT version FROM jc_schema") == ["2"] and c.sql("SELECT count(*) FROM jc_locations") == ["1"],
          "after the migration jc_schema says %r" % c.sql("SELECT version FROM jc_schema"))
    print("step 6: a version 1 database migrated to version 2 by a node at start")
    for cl in list(clients.values()) + extra:
        cl.close()


if __name__ == "__main__":
    try:
        main()
    except Failure as e:
        print("cluster test FAILED: %s" % e)
        sys.exit(1)
