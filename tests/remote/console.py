"""A real headless console with the remote on the loopback address, for the
remote's tests: started on the demo organ with a script, its standard error
read for the page's address and the pairing codes, its MIDI and port logs
read as they grow. Every request goes to 127.0.0.1 only."""
import http.client
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def wait_until(predicate, seconds):
    """The predicate's first true value within seconds, or None."""
    end = time.time() + seconds
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.02)
    return None


def run(main):
    """Runs a test's main(binary, source) from the command line: a failed
    check prints its message and exits 1."""
    try:
        main(sys.argv[1], sys.argv[2])
    except AssertionError as e:
        print("FAIL: %s" % e)
        sys.exit(1)


class Console:
    # About 30,000 port accesses: a few passes of the bus over every card.
    TAIL_BYTES = 1 << 18

    def __init__(self, binary, source, script, name):
        self.work = tempfile.mkdtemp(prefix="remote_" + name + "_")
        self.folder = os.path.join(self.work, "demo")
        shutil.copytree(os.path.join(source, "demo"), self.folder)
        for f in os.listdir(self.folder):
            if f.endswith(".ORG") or f in ("registre.dat", "O_MOVES.H"):
                os.remove(os.path.join(self.folder, f))
        script_path = os.path.join(self.work, "script.txt")
        with open(script_path, "w") as f:
            f.write(script)
        self.midi_log = os.path.join(self.work, "midi.log")
        self.port_log = os.path.join(self.work, "port.log")
        self.lines = []
        self.lock = threading.Lock()
        self.process = subprocess.Popen(
            [binary, "-C", self.folder, "--headless", "--real-time", "--remote", "127.0.0.1:0",
             "--script", script_path, "--midi-log", self.midi_log, "--port-log", self.port_log],
            stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        url = self.wait_line("REMOTE URL ", 60)
        if not url:
            raise AssertionError("no REMOTE URL on standard error: " + "\n".join(self.lines))
        self.port = int(url.rstrip("/").rsplit(":", 1)[1])
        self.url = url
        self.card_bytes = {}

    def _read(self):
        for line in self.process.stderr:
            with self.lock:
                self.lines.append(line.rstrip("\n"))

    def wait_line(self, prefix, seconds, after=0):
        """The rest of the first line from index after that starts with prefix."""
        end = time.time() + seconds
        while time.time() < end:
            with self.lock:
                for line in self.lines[after:]:
                    if line.startswith(prefix):
                        return line[len(prefix):]
            time.sleep(0.02)
        return None

    def codes(self):
        with self.lock:
            return [l.split()[2] for l in self.lines if l.startswith("REMOTE CODE ")]

    def code(self, seconds=30):
        end = time.time() + seconds
        while time.time() < end:
            c = self.codes()
            if c:
                return c[-1]
            time.sleep(0.02)
        raise AssertionError("no REMOTE CODE on standard error")

    def request(self, method, path, body=None, token=None, raw=None, content_type="application/json"):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        headers = {}
        if token:
            headers["Authorization"] = "Bearer " + token
        data = raw if raw is not None else (json.dumps(body).encode() if body is not None else None)
        if data is not None:
            headers["Content-Type"] = content_type
        connection.request(method, path, body=data, headers=headers)
        response = connection.getresponse()
        text = response.read().decode("utf-8", "replace")
        connection.close()
        try:
            answer = json.loads(text) if text else {}
        except ValueError:
            answer = {"text": text}
        return response.status, answer, dict(response.getheaders())

    def pair(self, name="essai"):
        status, answer, _ = self.request("POST", "/api/pair", {"code": self.code(), "name": name})
        if status != 200:
            raise AssertionError("pairing refused: %d %s" % (status, answer))
        return answer["token"]

    def midi_lines(self):
        try:
            with open(self.midi_log) as f:
                return [l.split(" ", 1)[1].strip() for l in f if " " in l]
        except FileNotFoundError:
            return []

    def card_byte(self, address, base=0):
        """The byte last latched into the relay card at address (control base
        base), read from the port log: the data lines hold the address at the
        address strobe, then the data at the data strobe. The bus rewrites
        every card within a few tens of milliseconds, so only the log's tail
        is read: the cost of a call stays the same however fast the log
        grows, and a loaded machine never leaves the reader behind."""
        try:
            with open(self.port_log, "rb") as f:
                f.seek(0, os.SEEK_END)
                size = f.tell()
                f.seek(max(0, size - self.TAIL_BYTES))
                chunk = f.read().decode("ascii", "replace")
        except FileNotFoundError:
            return None
        lines = chunk.split("\n")
        if size > self.TAIL_BYTES:
            lines = lines[1:]  # the first line is cut
        lines = lines[:-1]  # the last one may still be being written
        last_d = None
        address_latched = None
        for line in lines:
            parts = line.split()
            if len(parts) != 3 or parts[0] != "W":
                continue
            value = int(parts[2], 16)
            if parts[1] == "D":
                last_d = value
            elif parts[1] == "C" and last_d is not None:
                if value & 7 == 1:
                    address_latched = last_d
                elif value & 7 == 7 and address_latched is not None:
                    self.card_bytes[(value & 8, address_latched)] = last_d
        return self.card_bytes.get((base, address))

    def report(self):
        """What to show when a check fails: whether the console still runs,
        and the end of its standard error (a sanitizer's report lands there)."""
        code = self.process.poll()
        with self.lock:
            tail = self.lines[-150:]
        state = "still running" if code is None else "ended with exit code %d" % code
        return "console %s; its last standard error lines:\n%s" % (state, "\n".join(tail))

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.work, ignore_errors=True)


class Events:
    """The event stream read on a thread of its own: every state received,
    with the time it came."""

    def __init__(self, console, token):
        self.states = []
        self.lock = threading.Lock()
        self.connection = http.client.HTTPConnection("127.0.0.1", console.port, timeout=30)
        self.connection.request("GET", "/api/events", headers={"Authorization": "Bearer " + token})
        self.response = self.connection.getresponse()
        if self.response.status != 200:
            raise AssertionError("event stream refused: %d" % self.response.status)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        data = []
        try:
            while True:
                line = self.response.readline()
                if not line:
                    return
                line = line.decode("utf-8").rstrip("\r\n")
                if line.startswith("data: "):
                    data.append(line[6:])
                elif line == "" and data:
                    state = json.loads("\n".join(data))
                    data = []
                    with self.lock:
                        self.states.append((time.time(), state))
        except (OSError, ValueError, AttributeError):
            return  # closed by the test

    def wait_for(self, predicate, seconds, since=0.0):
        """The first state received at or after since that satisfies
        predicate, with its time, waiting up to seconds for it."""
        end = time.time() + seconds
        seen = 0
        while time.time() < end:
            with self.lock:
                for when, state in self.states[seen:]:
                    if when >= since and predicate(state):
                        return when, state
                seen = len(self.states)
            time.sleep(0.005)
        return None

    def close(self):
        # The reading thread holds the stream: the socket is shut first so
        # that its read returns at once.
        try:
            self.connection.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.connection.close()


def stop_drawn(state, number):
    for block in state["blocks"]:
        for stop in block["stops"]:
            if stop["number"] == number:
                return stop["drawn"]
    return None
