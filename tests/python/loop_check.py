"""Runs a call many times and checks that nothing stays allocated afterwards."""

import ctypes
import gc
import os
import sys

# ASan keeps freed memory in quarantine, so resident size only means something
# in a build without it.
UNDER_ASAN = hasattr(ctypes.CDLL(None), "__asan_init")


def resident_kib():
    with open("/proc/self/statm") as statm:
        return int(statm.read().split()[1]) * os.sysconf("SC_PAGE_SIZE") // 1024


def assert_flat(call, count, keep_alive=()):
    """Asserts that `count` calls leave behind no Python objects, no memory
    and no references to the objects in `keep_alive`.

    A warm-up first fills the interpreter's caches (lazily evaluated
    annotations, free lists). A leak of one object per call leaves `count`
    blocks, so a tenth of that is the margin for what the interpreter itself
    settles; memory leaked by the C++ side shows in the resident size.

    Under ASan (PYTHONMALLOC=malloc, no block counts, no resident size) only
    the reference counts mean something, and a short loop shows those."""
    if UNDER_ASAN:
        count = max(count // 20, 250)
    for _ in range(count // 4):
        call()
    gc.collect()
    refs = [sys.getrefcount(obj) for obj in keep_alive]
    blocks, rss = sys.getallocatedblocks(), resident_kib()
    for _ in range(count):
        call()
    gc.collect()
    blocks, rss = sys.getallocatedblocks() - blocks, resident_kib() - rss
    assert [sys.getrefcount(obj) for obj in keep_alive] == refs
    assert blocks < count // 10, f"{blocks} blocks left after {count} calls"
    if not UNDER_ASAN:
        assert rss < 1024, f"{rss} KiB resident gained over {count} calls"
