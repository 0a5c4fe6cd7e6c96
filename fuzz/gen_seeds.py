#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/ (run from anywhere; it rewrites every seed).

Each seed is a short, hand-written sequence in the input format of fuzz_input.h and the targets'
own op bytes, chosen so that fuzzing starts from inputs that already reach every operation, the
empty id, ids with NUL and invalid UTF-8 bytes, near misses, a long id and table growth.
"""
from pathlib import Path

CORPUS = Path(__file__).resolve().parent / "corpus"


def fresh(text: bytes) -> bytes:
    """A fresh literal id (at most 62 bytes)."""
    assert len(text) < 0x3F
    return bytes([0xC0 | len(text)]) + text


def long_id(chunk: bytes, repeats: int) -> bytes:
    """A fresh id: `chunk` (at most 255 bytes) repeated `repeats` times (1 to 16)."""
    assert len(chunk) <= 255 and 1 <= repeats <= 16
    return bytes([0xFF, len(chunk)]) + chunk + bytes([repeats - 1])


def pool(index: int) -> bytes:
    return bytes([index])


def near_miss(index: int, variant: int) -> bytes:
    return bytes([0x80 | index, variant])


# Card operations: op o & 7 is 0 control ((o >> 3) % 3), 1 refreshing ((o >> 3) & 1), 2 lookup,
# 3 plant fields, 4 bulk create, 5 (6, 7) walk.
def control(value: int) -> bytes:
    return bytes([value << 3])


REFRESHING_ON, REFRESHING_OFF, LOOKUP, PLANT, BULK, WALK = b"\x09", b"\x01", b"\x02", b"\x03", b"\x04", b"\x05"

CARD_SEEDS = {
    # The UI-scoped scenario: two cards, one refreshing.
    "two_cards": control(1) + fresh(b"r-1") + control(0) + fresh(b"r-2") + REFRESHING_ON + pool(0)
    + LOOKUP + pool(0) + LOOKUP + pool(1) + WALK,
    # The empty id, and ids that differ from it and from each other by one byte.
    "empty_and_near_misses": control(0) + fresh(b"") + LOOKUP + near_miss(0, 0) + REFRESHING_ON
    + near_miss(0, 1) + control(2) + fresh(b"r-1") + LOOKUP + near_miss(3, 3) + REFRESHING_OFF
    + near_miss(3, 2) + WALK,
    # NUL and invalid UTF-8 inside ids; a lookup of an unknown id creates nothing.
    "binary_ids": REFRESHING_ON + fresh(b"a\x00b") + LOOKUP + fresh(b"a") + control(1)
    + fresh(b"\xff\xfe\xc3") + LOOKUP + fresh(b"\xc3\x28") + WALK,
    # An error message and the extra fields survive the setters, and starting a refresh clears
    # the message.
    "planted_fields": control(1) + fresh(b"r-1") + PLANT + pool(0) + bytes([0x1D, 7, 4]) + b"oops"
    + bytes([2]) + b"xx" + REFRESHING_OFF + pool(0) + control(0) + pool(0) + REFRESHING_ON + pool(0)
    + PLANT + pool(0) + bytes([0x08, 0, 0]) + REFRESHING_ON + pool(0) + WALK,
    # A long id and a near miss of it one byte shorter.
    "long_id": control(1) + long_id(b"card-" * 40, 16) + LOOKUP + near_miss(0, 2) + REFRESHING_ON
    + near_miss(0, 2) + LOOKUP + pool(0) + WALK,
    # Enough cards to grow the table several times, then the pool ids among them.
    "growth": control(0) + fresh(b"r-1") + BULK + bytes([255]) + REFRESHING_ON + pool(0) + BULK
    + bytes([255]) + BULK + bytes([200]) + LOOKUP + pool(0) + WALK,
}

# Dispatch: op o & 3 is 0 All, 1 Recipient, 2 fail_global = (o >> 2) & 1, 3 failing_recipient
# set to an id when (o >> 2) & 1, else cleared.
ALL, RECIPIENT, GLOBAL_OFF, GLOBAL_ON, CLEAR_FAILING, SET_FAILING = b"\x00", b"\x01", b"\x02", b"\x06", b"\x03", b"\x07"

DISPATCH_SEEDS = {
    # Refresh-all twice, then with the global switch on.
    "all_and_f5": ALL + ALL + GLOBAL_ON + ALL + GLOBAL_OFF + ALL,
    # The per-card failure and retry scenario.
    "failure_and_retry": SET_FAILING + fresh(b"r-1") + RECIPIENT + pool(0) + RECIPIENT
    + fresh(b"r-2") + CLEAR_FAILING + RECIPIENT + pool(0),
    # Exact comparison: case, trailing blank, NUL and a byte shorter all differ from the switch.
    "near_misses": SET_FAILING + fresh(b"r-1") + RECIPIENT + near_miss(0, 3) + RECIPIENT
    + near_miss(0, 1) + RECIPIENT + near_miss(0, 0) + RECIPIENT + near_miss(0, 2) + RECIPIENT
    + pool(0),
    # The empty id, present and distinct from absent, failing only when the switch is empty too.
    "empty_id": RECIPIENT + fresh(b"") + SET_FAILING + pool(0) + RECIPIENT + pool(0) + GLOBAL_ON
    + ALL + RECIPIENT + fresh(b"\x00"),
    # A long id with invalid UTF-8, failing and then not.
    "long_binary_id": SET_FAILING + long_id(b"\xff\x00r" * 50, 10) + RECIPIENT + pool(0)
    + RECIPIENT + near_miss(0, 4) + CLEAR_FAILING + RECIPIENT + pool(0),
}

# Refresh session: a card count byte, a control byte per card, then events. Op o % 8 is 0 a card's
# request (card byte, timeout byte), 1 a refresh-all (timeout byte), 2 success, 3 failure, 4 cancel
# (each a ticket byte: 0 the newest ticket), 5 the clock moves on by o >> 3 ms, 6 expire, 7 expire
# at the earliest deadline. A timeout byte of 255 is no deadline.
def session_cards(*controls: int) -> bytes:
    return bytes([len(controls) - 1, *controls])


def card_request(card: int, timeout: int) -> bytes:
    return bytes([0, card, timeout])


def all_request(timeout: int) -> bytes:
    return bytes([1, timeout])


def success(newest: int) -> bytes:
    return bytes([2, newest])


def failure(newest: int) -> bytes:
    return bytes([3, newest])


def cancel(newest: int) -> bytes:
    return bytes([4, newest])


EXPIRE, EXPIRE_AT_DEADLINE = b"\x06", b"\x07"

SESSION_SEEDS = {
    # A card's request, then a refresh-all; the refresh-all succeeds first and the card's own,
    # older request fails after it: the card shows the refresh-all's success.
    "older_answer_after_newer": session_cards(0, 1) + card_request(0, 255) + all_request(255)
    + success(0) + failure(0),
    # A hung refresh-all and a hung card, both ended by their deadlines; the late answers drop.
    "deadlines": session_cards(0, 0, 2) + card_request(1, 20) + all_request(50) + EXPIRE_AT_DEADLINE
    + EXPIRE_AT_DEADLINE + success(0) + success(1),
    # A failed refresh-all, then a card request cancelled: the card shows the failure again.
    "cancel_restores": session_cards(0, 1, 0) + all_request(255) + failure(0) + card_request(2, 255)
    + cancel(0) + cancel(0) + all_request(255) + cancel(0),
    # Refused requests: a card without a control, a card that does not exist, a card refreshing,
    # a second refresh-all; then answers for tickets never issued.
    "refusals": session_cards(2, 0) + card_request(0, 9) + card_request(5, 9) + card_request(1, 9)
    + card_request(1, 9) + all_request(9) + all_request(9) + success(7) + cancel(9) + bytes([0x2D])
    + EXPIRE,
}


def write(target: str, seeds: dict) -> None:
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    for old in folder.iterdir():
        old.unlink()
    for name, data in seeds.items():
        (folder / name).write_bytes(data)


write("card_operations_fuzzer", CARD_SEEDS)
write("dispatch_fuzzer", DISPATCH_SEEDS)
write("refresh_session_fuzzer", SESSION_SEEDS)
