"""The remote over HTTP, without a browser, against a real headless console
on the demo organ: refusals without a token, pairing with the code read from
standard error, bad and oversized bodies, a stop touched at the console
reaching the event stream, a stop drawn from the phone announced on MIDI,
a tuner note on the relay card and let go by the silence timeout, and the
lock after five wrong codes."""
import time

from console import Console, Events, check, run, stop_drawn, wait_until

# Bourdon 8 of the GRAND ORGUE (stop 2) under the finger at the console.
SCRIPT = """midi-out-devices Sampler MIDI
midi-in-devices Teensy MIDI
wait 5000
touch 418 96
wait 60000
"""
# Doublette 2: rank 4, a CARTE4X64 at 0x27, whose pipes 24..31 go to the
# card byte at address 0x24, active-low.
TUNER_RANK, TUNER_NOTE, TUNER_ADDRESS, TUNER_HELD = 4, 60, 0x24, 0xFE


def main(binary, source):
    c = Console(binary, source, SCRIPT, "http")
    try:
        status, answer, headers = c.request("GET", "/")
        check(status == 200 and "Télécommande" in answer.get("text", ""), "the page is not served")
        check("Access-Control-Allow-Origin" not in headers and "Set-Cookie" not in headers,
              "cross-origin or cookie header sent: %s" % headers)

        paths = ["/api/state", "/api/events", "/api/stop", "/api/cancel", "/api/combination",
                 "/api/replay", "/api/tuner", "/api/elsewhere"]
        for path in paths:
            for method in ("GET", "POST"):
                status, _, _ = c.request(method, path, {} if method == "POST" else None)
                check(status == 401, "%s %s without a token: %d" % (method, path, status))
            status, _, _ = c.request("GET", path, token="0" * 64)
            check(status == 401, "GET %s with a wrong token: %d" % (path, status))

        token = c.pair()
        events = Events(c, token)
        first = events.wait_for(lambda s: True, 5)
        check(first is not None, "no state on the event stream")
        check(stop_drawn(first[1], 2) is False,
              "stop 2 already drawn when the stream opened (the console's touch came too early)")

        bad = [("/api/stop", b'{"number": 1, "drawn": tru}', 400),
               ("/api/stop", b'{"number": 1}', 400),
               ("/api/combination", b'{"step": 5}', 400),
               ("/api/tuner", b'{"rank": 0, "key": 200}', 400),
               ("/api/stop", b'{"number": 1, "drawn": true, "pad": "' + b"x" * 10000 + b'"}', 413)]
        for path, body, expected in bad:
            status, answer, _ = c.request("POST", path, token=token, raw=body)
            check(status == expected, "%s %r...: %d instead of %d" % (path, body[:40], status, expected))
            check("error" in answer, "no reason given for %d" % status)

        # A stop touched at the console reaches the phone's stream.
        touched = events.wait_for(lambda s: stop_drawn(s, 2), 15)
        check(touched is not None, "stop 2 touched at the console never reached the event stream")

        # A stop drawn from the phone is announced to the sampler: Bourdon 8
        # of the POSITIF (block 1, number 11).
        before = len(c.midi_lines())
        status, _, _ = c.request("POST", "/api/stop", {"number": 11, "drawn": True}, token=token)
        check(status == 200, "drawing stop 11: %d" % status)
        check(wait_until(lambda: "B9 11 0B" in c.midi_lines()[before:], 5),
              "stop 11 drawn from the phone not announced: %s" % c.midi_lines()[before:])
        check(events.wait_for(lambda s: stop_drawn(s, 11), 5), "stop 11 not shown drawn on the stream")

        # The tuner holds one pipe on its card, whatever the stops.
        check(c.card_byte(TUNER_ADDRESS) in (None, 0xFF), "pipe sounding before the tuner asked")
        held_at = time.time()
        status, _, _ = c.request("POST", "/api/tuner", {"rank": TUNER_RANK, "key": TUNER_NOTE}, token=token)
        check(status == 200, "tuner hold: %d" % status)
        check(wait_until(lambda: c.card_byte(TUNER_ADDRESS) == TUNER_HELD, 5),
              "held pipe not on the card: byte %s" % c.card_byte(TUNER_ADDRESS))
        # No heartbeat from now on: the hold lets go after ten seconds, on
        # the stream and then on the card.
        shown = events.wait_for(lambda s: s["tuner"]["held"], 5, since=held_at)
        check(shown, "the hold is not on the stream")
        released = events.wait_for(lambda s: not s["tuner"]["held"], 25, since=shown[0])
        check(released, "release not on the stream %.1f s after the hold" % (time.time() - held_at))
        silence = released[0] - held_at
        check(9.8 <= silence <= 20.0, "released after %.1f s instead of 10 s" % silence)
        check(wait_until(lambda: c.card_byte(TUNER_ADDRESS) == 0xFF, 5),
              "held pipe still on the card 5 s after the release: byte %s" % c.card_byte(TUNER_ADDRESS))

        # Replay has no engine in this console yet: a clear refusal.
        status, answer, _ = c.request("POST", "/api/replay", {"action": "pause"}, token=token)
        check(status in (200, 503), "replay pause: %d %s" % (status, answer))

        # Five wrong codes: the code changes and pairing shuts, even for the new code.
        codes = len(c.codes())
        right = c.code()
        wrong = "000000" if right != "000000" else "000001"
        for i in range(5):
            status, _, _ = c.request("POST", "/api/pair", {"code": wrong, "name": "x"})
            check(status == 403, "wrong code %d: %d" % (i, status))
        check(wait_until(lambda: len(c.codes()) > codes, 5), "the code did not change after five wrong codes")
        status, _, _ = c.request("POST", "/api/pair", {"code": c.code(), "name": "x"})
        check(status == 429, "pairing after five wrong codes: %d instead of 429" % status)
        # The paired phone goes on.
        status, _, _ = c.request("GET", "/api/state", token=token)
        check(status == 200, "paired phone refused after the lock: %d" % status)
        events.close()
        print("remote over HTTP: ok")
    except AssertionError as e:
        raise AssertionError("%s\n%s" % (e, c.report()))
    finally:
        c.stop()


if __name__ == "__main__":
    run(main)
