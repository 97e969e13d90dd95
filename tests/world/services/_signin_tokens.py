"""Tokens of the stand-in sign-in services (shared by ms_login, xbox and
mc_services). Every token handed out carries MARKER, so a test can look for
it in every output of the launcher: it must never be found there.
"""

MARKER = "VTSECRET"


def issue(world, kind):
    """A new token of this kind ("code", "msat", "msrt", "xbl", "xsts", "mcat"),
    remembered as issued."""
    with world.lock:
        n = world.state.get("signin_counter", 0) + 1
        world.state["signin_counter"] = n
        token = f"{MARKER}-{kind}-{n:04d}-x9Qz"
        world.state.setdefault("signin_issued", {}).setdefault(kind, []).append(token)
        return token


def issued(world, kind, token):
    with world.lock:
        return token in world.state.get("signin_issued", {}).get(kind, [])
