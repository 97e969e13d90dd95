"""Prints a loopback port nothing listens on: the given one if free, else any free one."""

import socket
import sys


def free_port(wanted: int) -> int:
    s = socket.socket()
    try:
        s.bind(("127.0.0.1", wanted))
    except OSError:
        s.close()
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
    try:
        return s.getsockname()[1]
    finally:
        s.close()


if __name__ == "__main__":
    print(free_port(int(sys.argv[1])))
