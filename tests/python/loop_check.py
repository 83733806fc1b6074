"""Runs a call many times and checks that nothing stays allocated afterwards."""

import ctypes
import gc
import os
import sys

# ASan keeps freed memory in quarantine and replaces malloc, so resident size
# and heap figures only mean something in a build without it.
UNDER_ASAN = hasattr(ctypes.CDLL(None), "__asan_init")


class MallInfo2(ctypes.Structure):
    _fields_ = [(name, ctypes.c_size_t) for name in (
        "arena", "ordblks", "smblks", "hblks", "hblkhd", "usmblks", "fsmblks", "uordblks",
        "fordblks", "keepcost")]


_libc = ctypes.CDLL(None)
_libc.mallinfo2.restype = MallInfo2


def heap_bytes():
    """What malloc has handed out and not taken back: the C++ side's memory,
    which a resident size can hide when malloc reuses freed pages."""
    info = _libc.mallinfo2()
    return info.uordblks + info.hblkhd


def resident_kib():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024


def assert_flat(call, count, keep_alive=()):
    """Asserts that `count` calls leave behind no Python objects, no memory
    and no references to the objects in `keep_alive`.

    A warm-up first fills the interpreter's caches (lazily evaluated
    annotations, free lists). A leak of one object per call leaves `count`
    blocks, so a tenth of that is the margin for what the interpreter itself
    settles; one leaked C++ allocation per call costs at least 32 bytes of
    heap, four times the margin allowed here. Some of the interpreter's own
    caches (those of a raised exception, for one) take longer than the
    warm-up to settle, so a round over the margin is measured again, up to
    three rounds: a leak leaves its objects in every round, settling does not.

    Under ASan (PYTHONMALLOC=malloc, no block counts, no resident size) only
    the reference counts mean something, and a short loop shows those."""
    if UNDER_ASAN:
        count = max(count // 20, 250)
    for _ in range(count // 4):
        call()
    for last_round in (False, False, True):
        gc.collect()
        refs = [sys.getrefcount(obj) for obj in keep_alive]
        blocks, heap, rss = sys.getallocatedblocks(), heap_bytes(), resident_kib()
        for _ in range(count):
            call()
        gc.collect()
        blocks, heap = sys.getallocatedblocks() - blocks, heap_bytes() - heap
        rss = resident_kib() - rss
        assert [sys.getrefcount(obj) for obj in keep_alive] == refs
        # One leaked allocation per call is at least 32 bytes: four times the
        # heap margin. Resident size moves with the allocator's page reuse; a
        # few MiB of slack keeps the check about leaks, not fragmentation.
        heap_ok = UNDER_ASAN or heap < max(64 * 1024, count * 8)
        rss_ok = UNDER_ASAN or rss < 4096
        if (blocks < count // 10 and heap_ok and rss_ok) or last_round:
            break
    assert blocks < count // 10, f"{blocks} blocks left after {count} calls"
    assert heap_ok, f"{heap} bytes of heap kept over {count} calls"
    assert rss_ok, f"{rss} KiB resident gained over {count} calls"
