#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
#
# say, msg and raw on one host reach `listen --json` on another byte for byte,
# over real broadcast on the private subnet.
# shellcheck source=tests/system/lib.sh
source "$(dirname "$0")/lib.sh"
skip_unless_root
start_subnet 2

cli alpha listen --json >"$Work/alpha.jsonl" 2>"$Work/alpha.err" &
wait_listening alpha

# expect_datagram CLEAR-BYTES KIND [FIELD-JSON...]: the datagram arrived with
# exactly these clear bytes, as this kind, with these fields.
expect_datagram() {
    local hex line
    hex=$(hex_of "$1")
    expect_text "$Work/alpha.jsonl" "\"hex\":\"$hex\""
    line=$(grep -F -- "\"hex\":\"$hex\"" "$Work/alpha.jsonl")
    [[ $line == *"\"kind\":\"$2\""* ]] || fail "not a $2 datagram: $line"
    shift 2
    local field
    for field in "$@"; do
        [[ $line == *"$field"* ]] || fail "no field $field in: $line"
    done
}

nonAscii='Grüße, Жанна — 東京 ✓'
separators='time: 10:30 + 5 min: a+b'

step "say with the computer name as nickname"
cli bravo say "$nonAscii" || fail "say failed"
expect_datagram "public://bravo:$nonAscii" public '"Source":"bravo"' "\"PrivMessage\":\"$nonAscii\""

step "say with --nick and a text holding ':' and '+'"
cli bravo --nick 'Bob Lee' say "$separators" || fail "say failed"
expect_datagram "public://Bob Lee:$separators" public '"Source":"Bob Lee"' \
    "\"PrivMessage\":\"$separators\""

step "msg"
cli bravo msg Alpha "$nonAscii" || fail "msg failed"
expect_datagram "privmsg://bravo+Alpha:$nonAscii" privmsg '"Source":"bravo"' \
    '"Destination":"Alpha"' "\"content\":\"$nonAscii\""
cli bravo msg alpha "$separators" || fail "msg failed"
expect_datagram "privmsg://bravo+alpha:$separators" privmsg '"Destination":"alpha"' \
    "\"content\":\"$separators\""

step "raw, UTF-8 and not"
cli bravo raw "public://carol:$nonAscii" || fail "raw failed"
expect_datagram "public://carol:$nonAscii" public '"Source":"carol"'
latin1=$'public://carol:caf\xe9 \x80 :+'
cli bravo raw "$latin1" || fail "raw failed"
# Not UTF-8, so read as Windows-1252; the bytes are unchanged all the same.
expect_datagram "$latin1" public '"PrivMessage":"café € :+"'
cli bravo raw $'chat://a:b+c\x01' || fail "raw failed"
expect_datagram $'chat://a:b+c\x01' unknown '"fields":{}'

step "the largest datagram arrives whole; one byte more is refused"
largest=$(head -c 65507 /dev/zero | tr '\0' 'x')
cli bravo raw "$largest" || fail "raw of 65507 bytes failed"
expect_datagram "$largest" unknown
cli bravo raw "${largest}y" 2>"$Work/too-long.err"
status=$?
[ "$status" -eq 2 ] || fail "a datagram of 65508 bytes gave status $status, not 2"
[ "$(cat "$Work/too-long.err")" = \
    "tolvex-cli: the message is 65508 bytes long, but one datagram holds at most 65507 bytes" ] ||
    fail "unexpected complaint: $(cat "$Work/too-long.err")"

[ ! -s "$Work/alpha.err" ] || fail "listen wrote to stderr: $(cat "$Work/alpha.err")"
echo "PASS"
