#!/usr/bin/env bash
# A stand-in for ssh, for GNU parallel and rsync: every host is this machine, whose
# home for the run is $STAND_IN_REMOTE_HOME, a folder apart from the sources. Takes
# ssh's options and the host, then runs the command there as sshd runs it, by a shell.
while [[ ${1:-} == -* && $1 != -- ]]; do
    case $1 in
        -b | -c | -D | -E | -e | -F | -I | -i | -J | -L | -l | -m | -O | -o | -p | -Q | -R | -S | -W | -w) shift 2 ;;
        *) shift ;;
    esac
done
shift # the host
[[ ${1:-} == -- ]] && shift
cd "$STAND_IN_REMOTE_HOME" || exit 255
# sshd gives the command its user's login shell; GNU parallel's worker runs jobs by it.
export SHELL=/bin/bash
exec bash -c "$*"
