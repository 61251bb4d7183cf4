#!/usr/bin/env bash
# The cluster the client tests of this folder run against: two nodes of the reference service,
# PostgreSQL and HAProxy (scripts/cluster), with HAProxy on the session and submission ports a
# client's deployment settings name (52000 and 5200) on an address of the cluster's own.
#   cluster-fixture.sh start BIN    stops what an earlier run left, then starts the cluster
#   cluster-fixture.sh stop         stops it and removes its folder
# Environment: JC_CLUSTER_CLIENT_STATE, the cluster's folder (/tmp/jc-cluster-client; the tests
# read its cluster.env); JC_CLUSTER_CLIENT_HOST, its address (127.0.0.2: not the 127.0.0.1 the
# single service of the other client tests listens on). A missing PostgreSQL or HAProxy fails.
# JC_CLUSTER_CLIENT_READY=1: the caller has started the cluster in that folder itself (from outside
# a user namespace that maps only root, where PostgreSQL cannot be started: it refuses to run as
# root and no other user exists there) and stops it afterwards; start checks it is there, stop
# leaves it.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
state="${JC_CLUSTER_CLIENT_STATE:-/tmp/jc-cluster-client}"

case "${1:-}" in
  start)
    [ -n "${2:-}" ] || { echo "usage: cluster-fixture.sh start BIN" >&2; exit 2; }
    if [ -n "${JC_CLUSTER_CLIENT_READY:-}" ]; then
      [ -f "$state/cluster.env" ] ||
        { echo "cluster-fixture: JC_CLUSTER_CLIENT_READY is set, but $state holds no running cluster" >&2; exit 1; }
      echo "cluster-fixture: the cluster its caller started in $state"
      exit 0
    fi
    if [ "$(id -u)" = 0 ] && ! grep -Eq '^ *0 +0 +4294967295$' /proc/self/uid_map; then
      echo "cluster-fixture: this is a user namespace that maps only root, where PostgreSQL cannot run;" \
           "start the cluster outside it and set JC_CLUSTER_CLIENT_READY=1 (scripts/test does)" >&2
      exit 1
    fi
    if [ -e "$state" ]; then
      echo "cluster-fixture: stopping the cluster an earlier run left in $state" >&2
      "$top/scripts/cluster" stop "$state" || rm -rf -- "$state"
    fi
    JC_CLUSTER_HOST="${JC_CLUSTER_CLIENT_HOST:-127.0.0.2}" JC_LB_SESSION_PORT=52000 JC_LB_SUBMIT_PORT=5200 \
      exec "$top/scripts/cluster" start "$state" "$2" 2
    ;;
  stop)
    [ -z "${JC_CLUSTER_CLIENT_READY:-}" ] || exit 0
    [ ! -e "$state" ] || exec "$top/scripts/cluster" stop "$state"
    ;;
  *)
    echo "usage: cluster-fixture.sh start BIN | stop" >&2
    exit 2
    ;;
esac
