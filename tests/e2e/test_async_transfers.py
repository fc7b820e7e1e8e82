"""The real program in tmux against banksim over a pty, in a home made like the demo's: a
sealed send over the Hayes modem of the installed settings (the bank checks the seal), then
with manual dialling the mailbox fetched and a letter read and deleted, an amount send and a
text send compared byte for byte with what the bank received, and fetches with a reporting
date and with the refetch choice compared with the bank's prepared file."""

import os
import shlex
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from banklib import (CUSTOMER, PASSWORD, RECORD, SEAL_CHECK, SEAL_COMPLETION, Bank,  # noqa: E402
                     after_last, data_records, enter_file_name, make_home, message_line,
                     output_window, set_setting, text_blocks, to_7bit, wait_idle)
from clilib import check_entry, check_no_secret, journal  # noqa: E402
from tmuxlib import Tmux, test_paths  # noqa: E402

DIALLED = "Slå telefonnummer 08-7654321"
DIAL_PROMPT = "Esc avbryter, godtycklig tangent när uppkopplingen är klar."
SENT = " poster har överförts till Betalverk !"
FETCHED = " poster har överförts från Betalverk !"
TO_MAILBOX = " post(er) har överförts till Brevlådan !"
TOTAL = "Totalt belopp i SEK som är överfört till Betalverk: "


def start(tmux, program, home, link, env=None):
    tmux.start("%s; exec sleep 600" % shlex.quote(program), home,
               env={"SANDROVA_COM1": link, **(env or {})})
    tmux.wait_for(lambda ls: message_line(ls).startswith("Lösenord anges"), what="the start")
    tmux.send_text(PASSWORD)
    tmux.send_keys("Tab")


def wait_rows(tmux, marker, count, timeout=60.0):
    """The output rows after the echo `marker` once `count` of them are there and the program
    is back in the file name field."""
    lines = tmux.wait_for(lambda ls: len(after_last(output_window(ls), marker)) >= count
                          and message_line(ls) == "Ange namn på fil som skall överföras.",
                          timeout=timeout, what="the result of %s" % marker)
    return after_last(output_window(lines), marker)


def dial_by_hand(tmux):
    tmux.wait_for(lambda ls: message_line(ls) == DIAL_PROMPT, what="the dial prompt")
    tmux.send_keys("Enter")


def sealed_send_over_hayes(program, build_dir, source_dir):
    home = make_home(source_dir)
    try:
        with Bank(build_dir, source_dir, "--dial-delay", "100") as bank, Tmux() as tmux:
            start(tmux, program, home, bank.link)
            enter_file_name(tmux, "BETAL.DAT")
            tmux.send_keys("F2")
            tmux.wait_for(lambda ls: "Sända Data" in ls[9], what="the seal key window")
            tmux.send_text(SEAL_COMPLETION)
            tmux.send_keys("Tab")
            tmux.send_text(SEAL_CHECK)
            tmux.send_keys("Enter")
            tmux.wait_for(lambda ls: message_line(ls).startswith("Välj med piltangent"),
                          what="the button bar")
            tmux.send_keys("Enter")
            rows = wait_rows(tmux, "BETAL.DAT", 3, timeout=90)
            assert rows[0] == "6" + SENT, rows
            assert rows[1].endswith(TO_MAILBOX), rows
            assert rows[2] == TOTAL + "2635.50", rows

            records = [to_7bit(r) for r in data_records(os.path.join(home, "BETAL.DAT"))]
            got = bank.received("LBI")
            assert len(got) == 6 * RECORD, len(got)
            assert got[:5 * RECORD] == b"".join(records)
            # The appended seal record: the account of the opening record, then the seal,
            # which the bank has computed itself from the key it holds.
            seal = got[5 * RECORD:]
            assert seal[:18] == b"995012345678SIGILL" and seal[30:31] == b" ", seal
            assert seal[44:] == b" " * 36, seal
            assert "seal right" in bank.log(), bank.log()
            with open(os.path.join(home, "brev.001"), "rb") as f:
                assert "Sigillet är kontrollerat och riktigt.".encode("cp437") in f.read()
            assert not os.path.exists(os.path.join(home, "sandr1.tmp"))
            entries = journal(home)
            assert len(entries) == 1, entries
            check_entry(entries[0], "screen", "send", file="BETAL.DAT", service="LBI",
                        records_sent=6, amount=2635.5)
            assert entries[0]["seal"] and entries[0]["letters"] >= 1, entries
            check_no_secret(home, PASSWORD, SEAL_COMPLETION)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def mailbox_and_letter(tmux, bank, home):
    waiting = bank.mail_lines()
    tmux.send_keys("F6")
    dial_by_hand(tmux)
    lines = tmux.wait_for(lambda ls: any(r.endswith(TO_MAILBOX) for r in output_window(ls))
                          and message_line(ls).startswith("Ange namn"), what="the mailbox")
    assert "%d%s" % (waiting, TO_MAILBOX) in output_window(lines), output_window(lines)
    letter = os.path.join(home, "brev.001")
    with open(letter, "rb") as f:
        assert "Välkommen till Betalverks datatjänst!".encode("cp437") in f.read()

    tmux.send_keys("F5")
    tmux.wait_for(lambda ls: "Brevlåda" in ls[5], what="the mailbox menu")
    tmux.send_keys("Up")  # letters stand at the bottom of the menu
    tmux.send_keys("Enter")
    lines = tmux.wait_for(lambda ls: message_line(ls).startswith("Skall brevet raderas"),
                          what="the letter")
    assert "Välkommen till Betalverks datatjänst!" in output_window(lines), lines
    tmux.send_keys("j")
    tmux.wait_for(lambda ls: message_line(ls) == "Bekräfta radering med J ?", what="confirm")
    tmux.send_keys("J")
    wait_idle(tmux, what="the letter deleted")
    assert not os.path.exists(letter)
    assert os.path.exists(os.path.join(home, "avst.001"))


def send(tmux, bank, home, name, service, expected_records, rows_wanted):
    enter_file_name(tmux, name)
    tmux.send_keys("F2")
    dial_by_hand(tmux)
    rows = wait_rows(tmux, name, len(rows_wanted))
    assert rows[:len(rows_wanted)] == rows_wanted, rows
    assert bank.received(service) == b"".join(to_7bit(r) for r in expected_records)


def fetch(tmux, name, date, refetch, replace):
    enter_file_name(tmux, name)
    tmux.send_keys("F3")
    tmux.wait_for(lambda ls: "Hämta Data" in ls[9], what="the fetch form")
    tmux.send_text(date)
    tmux.send_keys("Tab")
    if refetch:
        tmux.send_keys("Space")  # Nej -> Ja
    tmux.send_keys("Enter")
    tmux.wait_for(lambda ls: message_line(ls).startswith("Välj med piltangent"),
                  what="the button bar")
    tmux.send_keys("Enter")
    if replace:
        tmux.wait_for(lambda ls: message_line(ls) == "Ersätt existerande fil ? (J/N)",
                      what="the replace question")
        tmux.send_keys("J")
    dial_by_hand(tmux)


def prepared(bank, name):
    """A prepared file of the bank as the program should store it: each line in code page
    437, padded to the record length, with CR LF."""
    path = os.path.join(bank.data, "outbox", CUSTOMER, name)
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    return b"".join(line.encode("cp437").ljust(RECORD) + b"\r\n" for line in lines)


def manual_session(program, build_dir, source_dir):
    home = make_home(source_dir)
    try:
        set_setting(home, "modemtyp", "Manuell_Uppringning")
        with Bank(build_dir, source_dir, "--manual") as bank, Tmux() as tmux:
            trace = os.path.join(bank.folder, "trace")
            start(tmux, program, home, bank.link, {"SANDROVA_TRACE": trace})
            expected_prepared = prepared(bank, "LBR-260302.txt")
            mailbox_and_letter(tmux, bank, home)

            send(tmux, bank, home, "FAKTURA.DAT", "BGI",
                 data_records(os.path.join(home, "FAKTURA.DAT")),
                 [DIALLED, "3" + SENT, "2" + TO_MAILBOX, TOTAL + "1240.00", ""])
            blocks = text_blocks(os.path.join(home, "TEXT.TXT"))
            send(tmux, bank, home, "TEXT.TXT", "TXT", blocks,
                 [DIALLED, "%d%s" % (len(blocks), SENT), "2" + TO_MAILBOX])

            target = os.path.join(home, "RETUR.DAT")
            fetch(tmux, "RETUR.DAT", "260302", refetch=False, replace=False)
            rows = wait_rows(tmux, "RETUR.DAT", 2)
            assert rows[:2] == [DIALLED, "2" + FETCHED], rows
            with open(target, "rb") as f:
                assert f.read() == expected_prepared

            # The same date again: delivered already, so only the refetch choice gets it.
            with open(target, "wb") as f:
                f.write(b"old")
            fetch(tmux, "RETUR.DAT", "260302", refetch=True, replace=True)
            rows = wait_rows(tmux, "RETUR.DAT", 2)
            assert rows[:2] == [DIALLED, "2" + FETCHED], rows
            with open(target, "rb") as f:
                assert f.read() == expected_prepared
            assert "fetch LBR, date 260302" in bank.log()

            # One journal line a transfer, with what each one reported.
            entries = journal(home)
            assert [e["command"] for e in entries] == ["mail", "send", "send", "fetch",
                                                      "fetch"], entries
            check_entry(entries[0], "screen", "mail", service="DIS")
            assert entries[0]["letters"] == entries[0]["bank_count"] > 0, entries[0]
            check_entry(entries[1], "screen", "send", file="FAKTURA.DAT", records_sent=3,
                        amount=1240.0, seal=None, bank_count=2)
            check_entry(entries[2], "screen", "send", file="TEXT.TXT", records_sent=len(blocks),
                        amount=None)
            for entry in entries[3:]:
                check_entry(entry, "screen", "fetch", file="RETUR.DAT", records_received=2,
                            bank_count=2, records_sent=0)
            check_no_secret(home, PASSWORD)
            with open(trace, encoding="utf-8") as f:
                traced = f.read()
            assert traced.count(" < data ") >= 5 and " verdict=success " in traced, traced
            assert PASSWORD not in traced and "%001DEMO000001******" in traced, traced
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    program, build_dir, source_dir = test_paths()
    manual_session(program, build_dir, source_dir)
    sealed_send_over_hayes(program, build_dir, source_dir)
    print("ok")


if __name__ == "__main__":
    main()
