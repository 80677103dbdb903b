#!/usr/bin/env python3
"""What one window's shape and pixels go through, in the order the X server carries it out.

record WINDOW LOG
    Asks the server (its RECORD extension) for the requests every client makes, and writes to LOG
    those that set WINDOW's bounding shape or put pixels into it, in the server's order:
        shape x,y,w,h x,y,w,h ...      (the new shape, in the window's pixels; "shape none": unshaped)
        put x y w h                    (pixels written into the window)
        configure                      (the window moved or changed size)
    A SIGUSR1 makes it mark the stream from a connection of its own: once the mark comes back,
    everything the server carried out before it is in LOG, which then ends with "end" and the
    recorder exits. LOG starts with "recording" once the server records.

check LOG
    Fails (exit 1) where a shape that grows lets through a pixel that nothing wrote since the
    shape before: that pixel shows what the window held from earlier (or nothing at all) until
    the pixels of the step arrive. A window that moved or changed size has its pixels elsewhere:
    the check starts again from its next shape. Prints one line per such step and a summary; a
    record in which no shape grew fails too (it checked nothing).
"""
import os
import select
import signal
import socket
import struct
import sys

MARK = b"RIDGELARK_RECORD_MARK"

CORE_CONFIGURE_WINDOW = 12
CORE_INTERN_ATOM = 16
CORE_COPY_AREA = 62
CORE_PUT_IMAGE = 72
SHAPE_RECTANGLES = 1
SHAPE_MASK = 2
SHAPE_COMBINE = 3
SHAPE_OFFSET = 4
SHM_PUT_IMAGE = 3
SHAPE_BOUNDING = 0
SHAPE_SET = 0


def pad4(n):
    return (4 - n % 4) % 4


class Connection:
    """A little-endian X connection over the display's local socket (no authorization: the
    tests' private servers take local clients)."""

    def __init__(self):
        display = os.environ["DISPLAY"]
        number = display.split(":", 1)[1].split(".", 1)[0]
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect("/tmp/.X11-unix/X" + number)
        self.sock.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
        head = self.read(8)
        extra = self.read(struct.unpack_from("<H", head, 6)[0] * 4)
        if head[0] != 1:
            sys.exit("x_requests: the server refused the connection: %r" % extra[: head[1]])
        self.id_base, self.id_mask = struct.unpack_from("<II", extra, 4)
        self.sequence = 0

    def read(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    def send(self, request):
        self.sock.sendall(request)
        self.sequence += 1

    def reply(self):
        """The next reply (events are skipped; an error ends the program)."""
        while True:
            head = self.read(32)
            if head[0] == 0:
                sys.exit("x_requests: X error %d (major %d, minor %d)" % (head[1], head[10], struct.unpack_from("<H", head, 8)[0]))
            if head[0] == 1:
                return head + self.read(struct.unpack_from("<I", head, 4)[0] * 4)

    def intern(self, name, only_if_exists=False):
        self.send(struct.pack("<BBHHxx", CORE_INTERN_ATOM, only_if_exists, 2 + (len(name) + pad4(len(name))) // 4, len(name))
                  + name + b"\0" * pad4(len(name)))

    def extension(self, name):
        n = name.encode()
        self.send(struct.pack("<BxHHxx", 98, 2 + (len(n) + pad4(len(n))) // 4, len(n)) + n + b"\0" * pad4(len(n)))
        r = self.reply()
        if not r[8]:
            sys.exit("x_requests: the server has no %s extension" % name)
        return r[9]


def record_range(core=(0, 0), ext=(0, 0, 0, 0)):
    return struct.pack("<BBBBBBHHBBHHBBBBBBBB", core[0], core[1], 0, 0, ext[0], ext[1], ext[2], ext[3],
                       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)


def rects(data, offset, count):
    return [struct.unpack_from("<hhHH", data, offset + 8 * i) for i in range(count)]


def record(window, log_path):
    control = Connection()
    shape = control.extension("SHAPE")
    shm = control.extension("MIT-SHM")
    rec = control.extension("RECORD")
    control.send(struct.pack("<BBHHH", rec, 0, 2, 1, 13))
    control.reply()
    context = control.id_base | 1
    ranges = [record_range(core=(CORE_CONFIGURE_WINDOW, CORE_CONFIGURE_WINDOW)),
              record_range(core=(CORE_INTERN_ATOM, CORE_INTERN_ATOM)), record_range(core=(CORE_COPY_AREA, CORE_COPY_AREA)),
              record_range(core=(CORE_PUT_IMAGE, CORE_PUT_IMAGE)), record_range(ext=(shape, shape, 0, 255)),
              record_range(ext=(shm, shm, SHM_PUT_IMAGE, SHM_PUT_IMAGE))]
    all_clients = 3
    control.send(struct.pack("<BBHIBxxxII", rec, 1, 5 + 1 + 6 * len(ranges), context, 0, 1, len(ranges))
                 + struct.pack("<I", all_clients) + b"".join(ranges))
    # A round trip: the context exists before the data connection enables it.
    control.intern(b"PRIMARY", True)
    control.reply()

    data = Connection()
    data.send(struct.pack("<BBHI", rec, 5, 2, context))
    out = open(log_path, "w", buffering=1)
    marked = []
    signal.signal(signal.SIGUSR1, lambda *_: marked.append(True))
    mark_sent = False
    streams = {}  # what each client's requests left unfinished between two replies

    def take(request):
        major = request[0]
        if major == CORE_INTERN_ATOM:
            n = struct.unpack_from("<H", request, 4)[0]
            return request[8 : 8 + n] == MARK
        if major == CORE_CONFIGURE_WINDOW and struct.unpack_from("<I", request, 4)[0] == window:
            if struct.unpack_from("<H", request, 8)[0] & 0xF:  # its place or size
                out.write("configure\n")
        elif major == CORE_PUT_IMAGE and struct.unpack_from("<I", request, 4)[0] == window:
            w, h, x, y = struct.unpack_from("<HHhh", request, 12)
            out.write("put %d %d %d %d\n" % (x, y, w, h))
        elif major == CORE_COPY_AREA and struct.unpack_from("<I", request, 8)[0] == window:
            x, y, w, h = struct.unpack_from("<hhHH", request, 20)
            out.write("put %d %d %d %d\n" % (x, y, w, h))
        elif major == shm and request[1] == SHM_PUT_IMAGE and struct.unpack_from("<I", request, 4)[0] == window:
            w, h, x, y = struct.unpack_from("<HHhh", request, 20)
            out.write("put %d %d %d %d\n" % (x, y, w, h))
        elif major == shape and request[1] in (SHAPE_RECTANGLES, SHAPE_MASK, SHAPE_COMBINE, SHAPE_OFFSET) \
                and request[5] == SHAPE_BOUNDING:
            if struct.unpack_from("<I", request, 8)[0] != window:
                return False
            if request[1] == SHAPE_RECTANGLES and request[4] == SHAPE_SET:
                dx, dy = struct.unpack_from("<hh", request, 12)
                rs = rects(request, 16, (len(request) - 16) // 8)
                out.write("shape %s\n" % " ".join("%d,%d,%d,%d" % (x + dx, y + dy, w, h) for x, y, w, h in rs))
            elif request[1] == SHAPE_MASK and request[4] == SHAPE_SET and struct.unpack_from("<I", request, 16)[0] == 0:
                out.write("shape none\n")
            else:
                out.write("shape other %d\n" % request[1])
        return False

    def requests(buffer):
        """Splits off the whole requests at the start of a client's stream."""
        while len(buffer) >= 4:
            length = struct.unpack_from("<H", buffer, 2)[0] * 4
            head = 4
            if length == 0:  # BIG-REQUESTS: the length follows the header
                if len(buffer) < 8:
                    break
                length = struct.unpack_from("<I", buffer, 4)[0] * 4
                head = 8
            if len(buffer) < length:
                break
            request = buffer[:length]
            if head == 8:
                request = request[:4] + request[8:]
            buffer = buffer[length:]
            yield request, buffer
        return

    while True:
        if marked and not mark_sent:
            control.intern(MARK)
            mark_sent = True
        try:
            ready, _, _ = select.select([data.sock], [], [], 0.2)
        except InterruptedError:
            continue
        if not ready:
            continue
        head = data.read(32)
        if head[0] == 0:
            sys.exit("x_requests: X error %d on the data connection" % head[1])
        if head[0] != 1:
            continue
        body = data.read(struct.unpack_from("<I", head, 4)[0] * 4)
        category = head[1]
        client = struct.unpack_from("<I", head, 12)[0]
        if category == 4:  # the start of the data: everything from here on is recorded
            out.write("recording\n")
        if category != 1:  # from a client
            continue
        buffer = streams.get(client, b"") + body
        rest = buffer
        for request, rest in requests(buffer):
            if take(request):
                out.write("end\n")
                out.close()
                return
        streams[client] = rest


def rows_of(rectangles):
    """A region as one bit mask per row (bit n: column n)."""
    rows = {}
    for x, y, w, h in rectangles:
        x0 = max(0, x)
        if x + w <= x0:
            continue
        bits = ((1 << (x + w - x0)) - 1) << x0
        for row in range(max(0, y), y + h):
            rows[row] = rows.get(row, 0) | bits
    return rows


def check(log_path):
    shape = None  # the current shape's rows; None: unshaped (the whole window shows)
    written = []  # what was put since the last shape
    grown = 0
    faults = 0
    ended = False
    for number, line in enumerate(open(log_path), 1):
        words = line.split()
        if not words:
            continue
        if words[0] == "end":
            ended = True
        elif words[0] == "configure":
            shape = None
        elif words[0] == "put":
            written.append(tuple(map(int, words[1:5])))
        elif words[0] == "shape":
            if words[1] == "other":
                print("line %d: a shape request this check does not follow (minor %s)" % (number, words[2]))
                return 1
            new = None if words[1] == "none" else rows_of(tuple(map(int, r.split(","))) for r in words[1:])
            if new is not None and shape is not None:
                fresh = rows_of(written)
                revealed = stale = 0
                for row, bits in new.items():
                    shown = bits & ~shape.get(row, 0)
                    revealed += bin(shown).count("1")
                    stale += bin(shown & ~fresh.get(row, 0)).count("1")
                grown += 1 if revealed else 0
                if stale:
                    faults += 1
                    print("line %d: the shape grows by %d pixels, %d of which nothing wrote since the shape before"
                          % (number, revealed, stale))
            shape = new
            written = []
    if not ended:
        print("the record has no end mark")
        return 1
    print("%d shapes grew, %d of them over pixels not written for them" % (grown, faults))
    return 1 if faults or not grown else 0


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "record":
        record(int(sys.argv[2], 0), sys.argv[3])
    elif len(sys.argv) == 3 and sys.argv[1] == "check":
        sys.exit(check(sys.argv[2]))
    else:
        sys.exit(__doc__)
