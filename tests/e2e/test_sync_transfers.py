"""The real program in tmux on the synchronous road, with fake3780 as the external program:
a send, a fetch and a mailbox fetch, with the files the external program was given to
transmit compared byte for byte, the fetched file compared with what it received, and the
answer lines of message.tmp reported and stored."""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from banklib import (PASSWORD, RECORD, after_last, data_records, enter_file_name,  # noqa: E402
                     make_home, message_line, output_window, set_setting, to_7bit)
from tmuxlib import Tmux, test_paths  # noqa: E402

DIAL_PROMPT = "Esc avbryter, godtycklig tangent när uppkopplingen är klar."
CRLF = b"\r\n"


class Session:
    def __init__(self, build_dir, source_dir):
        self.home = make_home(source_dir)
        os.symlink(os.path.join(build_dir, "fake3780"), os.path.join(self.home, "fake3780"))
        set_setting(self.home, "modemtyp", "Synkron_Uppringning")
        set_setting(self.home, "synkron_programvara", os.path.join(self.home, "fake3780"))
        self.capture = os.path.join(self.home, "capture")
        self.scenario = os.path.join(self.home, "scenario")
        self.tmux = Tmux()
        self.tmux.start("%s; exec sleep 600" % shlex.quote(os.path.join(build_dir, "sandrova")),
                        self.home, env={"FAKE3780_SCENARIO": self.scenario,
                                        "FAKE3780_LOG": os.path.join(self.home, "fake.log")})
        self.tmux.wait_for(lambda ls: message_line(ls).startswith("Lösenord anges"),
                           what="the start")
        self.tmux.send_text(PASSWORD)
        self.tmux.send_keys("Tab")

    def close(self):
        self.tmux.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def run(self, key, name, scenario, rows_wanted):
        """Starts the command of key with a new scenario; returns the transmitted files."""
        shutil.rmtree(self.capture, ignore_errors=True)
        os.mkdir(self.capture)
        with open(self.scenario, "w", encoding="cp437") as f:
            f.write("transmit TRANSMIT\nreceive RECEIVE\nend END\ncapture %s\n" % self.capture)
            f.write(scenario)
        if name:
            enter_file_name(self.tmux, name)
        self.tmux.send_keys(key)
        if key == "F3":
            self.tmux.wait_for(lambda ls: "Hämta Data" in ls[9], what="the fetch form")
            self.tmux.send_keys("Enter", "Enter")
            self.tmux.wait_for(lambda ls: message_line(ls).startswith("Välj med piltangent"),
                               what="the button bar")
            self.tmux.send_keys("Enter")
        self.tmux.wait_for(lambda ls: message_line(ls) == DIAL_PROMPT, what="the dial prompt")
        self.tmux.send_keys("Enter")
        marker = "Slå telefonnummer 08-7654321"
        lines = self.tmux.wait_for(
            lambda ls: len(after_last(output_window(ls), marker)) >= len(rows_wanted)
            and message_line(ls) == "Ange namn på fil som skall överföras.",
            timeout=30, what="the end of %s" % key)
        rows = after_last(output_window(lines), marker)
        assert rows[:len(rows_wanted)] == rows_wanted, rows
        assert not [n for n in os.listdir(self.home) if n.endswith(".tmp")], os.listdir(self.home)
        captured = {}
        for n in sorted(os.listdir(self.capture)):
            with open(os.path.join(self.capture, n), "rb") as f:
                captured[n] = f.read()
        return captured


def records_of(data):
    """A transmitted file's records: 80 characters, each followed by CR LF (postseparator
    JA), the last one of a record file too."""
    assert data.endswith(CRLF), data
    parts = data[:-2].split(CRLF)
    for p in parts:
        assert len(p) == RECORD, (len(p), p)
    return parts


def letters(home):
    """The letters of the local mailbox, joined."""
    text = b""
    for name in sorted(os.listdir(home)):
        if name.startswith("brev."):
            with open(os.path.join(home, name), "rb") as f:
                text += f.read()
    return text


def check_logon(data, dis):
    (record,) = records_of(data)
    assert record.startswith(b"%001"), record
    assert (b"DIS" in record) == dis, record


def send(session):
    data = [to_7bit(r) for r in data_records(os.path.join(session.home, "FAKTURA.DAT"))]
    files = session.run("F2", "FAKTURA.DAT",
                        "message %004Tack f|r Er fil!\n"
                        "message %005BGI261220 00000030000003\n"
                        "message %0220000002\n",
                        ["3 poster har överförts till Betalverk !",
                         "2 post(er) har överförts till Brevlådan !",
                         "Totalt belopp i SEK som är överfört till Betalverk: 1240.00", ""])
    assert list(files) == ["01-logon.tmp", "02-sendfile.tmp", "03-logoff.tmp"], list(files)
    check_logon(files["01-logon.tmp"], dis=False)
    assert records_of(files["03-logoff.tmp"])[0].startswith(b"%003")
    records = records_of(files["02-sendfile.tmp"])
    assert records[0].startswith(b"%020"), records[0]
    assert records[1:4] == data, records
    assert records[4].startswith(b"%0220000003"), records[4]
    assert records[5].startswith(b"%002"), records[5]
    check_logon(records[6] + CRLF, dis=True)
    assert len(records) == 7
    assert "Tack för Er fil!".encode("cp437") in letters(session.home)
    with open(os.path.join(session.home, "avst.001"), "rb") as f:
        reports = f.read().decode("cp437")
    assert "Datum: 261220   Tjänst: BGI   Sänt ant: 0000003   Mottaget ant: 0000003" in reports
    assert "Totalt belopp i SEK som är överfört till Betalverk: 1240.00" in reports


def fetch(session):
    prepared = [("20RETUR 0001 " + "Åkeri Öst AB").ljust(RECORD).encode("cp437"),
                ("09RETUR SUMMA " + "000000043950").ljust(RECORD).encode("cp437")]
    # The bank's answer as the external program stores it: its logon and address records
    # around the data records, and the file end record with their count.
    answer = [b"%001".ljust(RECORD), b"%020".ljust(RECORD)] + prepared + \
        [b"%0220000002".ljust(RECORD)]
    received = os.path.join(session.home, "received")
    with open(received, "wb") as f:
        f.write(b"".join(r + CRLF for r in answer))
    files = session.run("F3", "RETUR.DAT",
                        "file rcvfile.tmp %s\n"
                        "message %%0220000000\n" % received,
                        ["2 poster har överförts från Betalverk !",
                         "0 post(er) har överförts till Brevlådan !"])
    assert list(files) == ["01-logon.tmp", "02-logondis.tmp", "03-logoff.tmp"], list(files)
    check_logon(files["01-logon.tmp"], dis=False)
    check_logon(files["02-logondis.tmp"], dis=True)
    with open(os.path.join(session.home, "RETUR.DAT"), "rb") as f:
        got = f.read()
    assert got == b"".join(r + CRLF for r in prepared), got


def mailbox(session):
    files = session.run("F6", None,
                        "message %004V{lkommen tillbaka!\n"
                        "message %0220000001\n",
                        ["0 poster har överförts från Betalverk !",
                         "1 post(er) har överförts till Brevlådan !"])
    assert list(files) == ["01-logondis.tmp", "02-logoff.tmp"], list(files)
    check_logon(files["01-logondis.tmp"], dis=True)
    assert "Välkommen tillbaka!".encode("cp437") in letters(session.home)


def demo_layout(build_dir, source_dir):
    """The synchronous road as scripts/demo lays it out, out of the box: the demo home beside
    build/release, whose fake3780 its settings name by a relative path, answering as the
    demo's scenario says with the command words of the installed settings."""
    root = tempfile.mkdtemp(prefix="svd", dir="/tmp")
    tmux = Tmux()
    try:
        os.makedirs(os.path.join(root, "build"))
        os.symlink(build_dir, os.path.join(root, "build", "release"))
        subprocess.run([os.path.join(source_dir, "scripts", "demo-home"),
                        os.path.join(root, "demo")], check=True)
        home = os.path.join(root, "demo", "home")
        set_setting(home, "modemtyp", "Synkron_Uppringning")  # the demo user's choice in F7
        tmux.start("%s; exec sleep 600" % shlex.quote(os.path.join(build_dir, "sandrova")), home,
                   env={"FAKE3780_SCENARIO": os.path.join(home, "fake3780.scn"),
                        "FAKE3780_LOG": os.path.join(home, "fake3780.log")})
        tmux.wait_for(lambda ls: message_line(ls).startswith("Lösenord anges"), what="the start")
        tmux.send_text(PASSWORD)
        tmux.send_keys("Tab")
        marker = "Slå telefonnummer 08-7654321"
        wanted = {"FAKTURA.DAT": ["3 poster har överförts till Betalverk !",
                                  "1 post(er) har överförts till Brevlådan !",
                                  "Totalt belopp i SEK som är överfört till Betalverk: 1240.00"],
                  "RETUR.DAT": ["2 poster har överförts från Betalverk !",
                                "1 post(er) har överförts till Brevlådan !"]}
        for key, name in (("F2", "FAKTURA.DAT"), ("F3", "RETUR.DAT")):
            enter_file_name(tmux, name)
            tmux.send_keys(key)
            if key == "F3":
                tmux.wait_for(lambda ls: "Hämta Data" in ls[9], what="the fetch form")
                tmux.send_keys("Enter", "Enter")
                tmux.wait_for(lambda ls: message_line(ls).startswith("Välj med piltangent"),
                              what="the button bar")
                tmux.send_keys("Enter")
            tmux.wait_for(lambda ls: message_line(ls) == DIAL_PROMPT, what="the dial prompt")
            tmux.send_keys("Enter")
            rows_wanted = wanted[name]
            lines = tmux.wait_for(
                lambda ls: len(after_last(output_window(ls), marker)) >= len(rows_wanted)
                and message_line(ls) == "Ange namn på fil som skall överföras.",
                timeout=30, what="the end of %s" % name)
            rows = after_last(output_window(lines), marker)
            assert rows[:len(rows_wanted)] == rows_wanted, rows
        with open(os.path.join(home, "RETUR.DAT"), "rb") as f:
            assert f.read() == b"".join(("Synkron demorad %d" % n).ljust(RECORD).encode() + CRLF
                                        for n in (1, 2))
        assert "Betalverk har tagit emot det synkrona anropet.".encode() in letters(home)
    finally:
        tmux.close()
        shutil.rmtree(root, ignore_errors=True)


def main():
    _, build_dir, source_dir = test_paths()
    session = Session(build_dir, source_dir)
    try:
        send(session)
        fetch(session)
        mailbox(session)
    finally:
        session.close()
    demo_layout(build_dir, os.path.abspath(source_dir))
    print("ok")


if __name__ == "__main__":
    main()
