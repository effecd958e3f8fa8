"""Archives that lie about themselves, rebuilt from raw records: zip bombs
(many entries over one local entry, entries quoting the next one, a deflate
entry far beyond its declared size, a Zip64 size over no data), the four
failures known from public ZIP test corpora, and encryption the engine
cannot decrypt. Each ends with a table exit code, writes nothing of the
failed entry and asks for no password: natively, with zelto-unpack.exe under
wine and behind the stub."""
import os
import struct
import unittest
import zlib

import hostile_zips as hz
import zelto

MIB = 1024 * 1024


def shared_header_bomb():
    """100 directory entries over one local entry of 10 MiB of zeros."""
    data = bytes(10 * MIB)
    kernel = hz.Entry("f000", hz.deflate(data), method=8, size=len(data), crc=zlib.crc32(data))
    others = [hz.Entry("f%03d" % i, kernel.stored, method=8, size=len(data), crc=kernel.crc, offset=0)
              for i in range(1, 100)]
    return hz.build([kernel], central=[kernel] + others)


def quoted_overlap_bomb():
    """Each stored entry's data is the next entry's local header and data."""
    count = 20
    payload = bytes(MIB)
    names = ["q%02d" % i for i in range(count)]
    tail = b""
    local_offsets = []
    chain = []
    for name in reversed(names):
        e = hz.Entry(name, tail if tail else payload)
        header = hz.local_header(e, zlib.crc32(e.stored), len(e.stored))
        chain.insert(0, e)
        tail = header + e.stored
    # The outermost entry's header is at 0; each inner one follows its
    # predecessor's local header inside that entry's data.
    offset = 0
    for e in chain:
        e.offset = offset
        offset += 30 + len(e.local_name)
    archive = bytearray(tail)
    directory = len(archive)
    for e in chain:
        archive += hz.central_header(e, zlib.crc32(e.stored), len(e.stored), e.offset)
    archive += hz.end_record(count, len(archive) - directory, directory)
    return bytes(archive)


def deflate_beyond_declared(declared, actual):
    data = bytes(range(256)) * (actual // 256)
    return hz.build([hz.Entry("big.bin", hz.deflate(data), method=8, size=declared,
                              crc=zlib.crc32(data))])


def zip64_size_over_nothing():
    e = hz.Entry("huge.bin", b"", size=2 ** 64 - 1, crc=0,
                 central_extra=struct.pack("<HHQ", 0x0001, 8, 2 ** 64 - 1))
    return hz.build([e])


def shared_local_header():
    first = hz.Entry("first.txt", b"first entry's data")
    second = hz.Entry("second.txt", first.stored, offset=0)
    return hz.build([first], central=[first, second])


def one_entry_announced_as_two():
    return hz.build([hz.Entry("only.txt", b"the only entry")], announced=2)


# label -> (archive, exit code, files that may remain, the most bytes written)
CASES = {
    "100 entries sharing one 10 MiB local entry": (shared_header_bomb, 4, {"f000"}, 10 * MIB),
    "entries quoting the next local header": (quoted_overlap_bomb, 4, set(), 0),
    "deflate entry declaring 1 KiB": (lambda: deflate_beyond_declared(1024, 4 * MIB), 4, set(), 0),
    "stored Zip64 entry of 2^64-1 bytes over none": (zip64_size_over_nothing, 4, set(), 0),
    "corpus: 10 bytes declared, 256 KiB inflated, CRC matching":
        (lambda: deflate_beyond_declared(10, 256 * 1024), 4, set(), 0),
    "corpus: 12336 entries announced over a directory of 0":
        (lambda: hz.build([], announced=12336), 4, set(), 0),
    "corpus: one entry under an end record announcing two": (one_entry_announced_as_two, 4, set(), 0),
    "corpus: two directory entries sharing one local header":
        (shared_local_header, 4, {"first.txt"}, 64),
    "strong encryption (flag bit 6)": (hz.strong_encryption, 4, set(), 0),
    "AES strength 0": (lambda: hz.aes_strength(0), 4, set(), 0),
    "AES strength 4": (lambda: hz.aes_strength(4), 4, set(), 0),
}


class HostileArchives(unittest.TestCase):

    def test_each_ends_with_its_exit_code_and_leaves_nothing_of_the_failed_entry(self):
        archives = {label: make() for label, (make, _, _, _) in CASES.items()}
        for runner in hz.RUNNERS:
            if not runner.available():
                continue
            for label, (_, code, may_remain, most_bytes) in CASES.items():
                with self.subTest("%s: %s" % (runner.label, label)):
                    folder = zelto.temp_dir(self)
                    out = os.path.join(folder, "out")
                    self.assertEqual(runner.run(folder, archives[label], out), code)
                    found = hz.files_below(out)
                    self.assertLessEqual(set(found), may_remain)
                    self.assertLessEqual(sum(len(v) for v in found.values()), most_bytes)

    def test_undecryptable_entries_ask_for_no_password_on_a_terminal(self):
        if not os.path.exists(zelto.UNPACK):
            self.skipTest("native zelto-unpack not built")
        for label, make in (("strong encryption", hz.strong_encryption),
                            ("AES strength 4", lambda: hz.aes_strength(4))):
            with self.subTest(label):
                folder = zelto.temp_dir(self)
                archive = os.path.join(folder, "secret.zip")
                with open(archive, "wb") as f:
                    f.write(make())
                out = os.path.join(folder, "out")
                code, shown = zelto.run_on_terminal([zelto.UNPACK, "extract", "-d", out, archive],
                                                    lambda output, fd: None)
                self.assertEqual(code, 4, shown)
                self.assertNotIn(b"assword", shown)
                self.assertEqual(hz.files_below(out), {})


if __name__ == "__main__":
    unittest.main()
