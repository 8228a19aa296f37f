#!/usr/bin/python3
"""The fleet report for real: Debian's ansible-playbook runs the playbook of
packaging/ansible against an inventory of five hosts on this machine
(ansible_connection=local): one finds the program through PATH, one through
drovik_dllinfo; the drovik_dllinfo of the others names a script that exits 1
with nothing found, one whose stale finds a row and whose verify exits 2, and
one that exits 2 at once. A child of the test's own loads a copy of a
library under a name no template or CSV field may change, and has a name of
the same kind; the test then replaces that copy, so that stale and verify
--untrusted both name the child. The reports are read back with Python's json
and csv modules.

  ansible_report.py <drovik-dllinfo> <playbook> <ansible-playbook>

Ansible's home, temporary folders and configuration are in a scratch folder,
with no retry files and no collection but ansible.builtin.
"""

import csv
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL:", what, file=sys.stderr)
    return ok


# Quotes, a comma and a line break for CSV; braces that a template would
# read as an expression, and the expression's value is not what is written.
LIBRARY_NAME = 'lib "drovik", {{ 7 * 7 }}\n{% raw %}.so'
# The kernel keeps 15 bytes of a process's name.
CHILD_NAME = 'q"r,{{7*7}}\ns'

HALF_ROW = {"pid": 1, "process": "init", "path": "/usr/lib/gone.so", "state": "deleted",
            "fleet_note": "a key of its own"}

CHILD = r"""
import ctypes, sys
ctypes.CDLL(sys.argv[1])
ctypes.CDLL(None).prctl(15, sys.argv[2].encode(), 0, 0, 0)  # PR_SET_NAME
print("ready", flush=True)
sys.stdin.read()
"""


def loaded_library(name):
    """The path of a library this process has mapped, by its file name."""
    with open("/proc/self/maps") as maps:
        for line in maps:
            fields = line.split(None, 5)
            if len(fields) == 6 and os.path.basename(fields[5].strip()) == name:
                return fields[5].strip()
    return None


def write_program(path, body):
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, 0o755)


def csv_value(value):
    """A JSON value as the CSV report writes it."""
    if value is None:
        return ""
    return value if isinstance(value, str) else json.dumps(value)


def check_report(report, name, hosts, others, child_pid, library, expect):
    with open(os.path.join(report, name + ".json"), encoding="utf-8") as f:
        rows = json.load(f)
    if not check(isinstance(rows, list), f"{name}.json is not an array"):
        return
    check(all(next(iter(row)) == "host" for row in rows), f"{name}.json: a row does not begin with host")
    seen = {row["host"] for row in rows}
    want = set(hosts) | set(others)
    check(seen == want, f"{name}.json has the rows of {sorted(seen)}, not of {sorted(want)}")
    for host, row in others.items():
        check([r for r in rows if r["host"] == host] == [{"host": host, **row}],
              f"{name}.json: the rows of {host}")
    for host in hosts:
        mine = [r for r in rows if r["host"] == host and r["pid"] == child_pid and r["path"] == library]
        if check(len(mine) == 1, f"{name}.json: {host} has {len(mine)} rows of the child's library"):
            row = mine[0]
            check(row["process"] == CHILD_NAME, f"{name}.json: {host}: process {row['process']!r}")
            for key, value in expect.items():
                check(row[key] == value, f"{name}.json: {host}: {key} is {row[key]!r}, not {value!r}")

    # The CSV: the same rows, a header of every key with host first, records
    # ending in CR LF (the line break in the library's name stays in its field).
    with open(os.path.join(report, name + ".csv"), "rb") as f:
        raw = f.read()
    keys = ["host"]
    for row in rows:
        keys += [k for k in row if k not in keys]
    check(raw.startswith(",".join(keys).encode() + b"\r\n"), f"{name}.csv header: {raw[:200]!r}")
    check(raw.endswith(b"\r\n"), f"{name}.csv does not end in CR LF")
    with open(os.path.join(report, name + ".csv"), newline="", encoding="utf-8") as f:
        records = list(csv.reader(f, strict=True))
    expected = [[csv_value(row.get(k)) for k in keys] for row in rows]
    check(records[0] == keys, f"{name}.csv header {records[0]}")
    check(records[1:] == expected, f"{name}.csv differs from {name}.json")


def main():
    program, playbook, ansible_playbook = sys.argv[1:4]
    if not ansible_playbook or not shutil.which(ansible_playbook):
        sys.exit("ansible-playbook not found: run tools/setup.sh (it installs ansible-core)")
    program, playbook = os.path.abspath(program), os.path.abspath(playbook)
    user_ansible = os.path.expanduser("~/.ansible")
    had_user_ansible = os.path.exists(user_ansible)

    scratch = tempfile.mkdtemp(prefix="drovik-ansible-")
    child = None
    try:
        bin_dir = os.path.join(scratch, "bin")
        os.mkdir(bin_dir)
        os.mkdir(os.path.join(scratch, "home"))
        os.symlink(program, os.path.join(bin_dir, "drovik-dllinfo"))
        ran = os.path.join(scratch, "ran")
        # Each writes down the arguments it was run with, which shows whether
        # a run that should stop before the hosts did, and where a failed host
        # stopped.
        nothing = os.path.join(scratch, "nothing-found")
        write_program(nothing, f"echo \"$@\" >> '{ran}'\necho '[]'\nexit 1\n")
        # Its stale finds a row with a key the real program may not write;
        # its verify fails.
        half = os.path.join(scratch, "half-broken")
        write_program(half, f"echo \"$@\" >> '{ran}'\n"
                      f"[ \"$1\" = stale ] && echo '{json.dumps([HALF_ROW])}' && exit 0\nexit 2\n")
        broken = os.path.join(scratch, "broken")
        write_program(broken, f"echo \"$@\" >> '{ran}'\necho 'drovik-dllinfo: broken' >&2\nexit 2\n")

        inventory = os.path.join(scratch, "inventory.ini")
        common = "ansible_connection=local ansible_python_interpreter=/usr/bin/python3"
        with open(inventory, "w") as f:
            f.write("[fleet]\n"
                    f"through-path {common}\n"
                    f"through-variable {common} drovik_dllinfo={program}\n"
                    f"nothing-found {common} drovik_dllinfo={nothing}\n"
                    f"half-broken {common} drovik_dllinfo={half}\n"
                    f"broken {common} drovik_dllinfo={broken}\n")
        config = os.path.join(scratch, "ansible.cfg")
        open(config, "w").close()
        env = dict(os.environ)
        env.update({
            "HOME": os.path.join(scratch, "home"),
            "ANSIBLE_CONFIG": config,
            "ANSIBLE_LOCAL_TEMP": os.path.join(scratch, "local-tmp"),
            "ANSIBLE_REMOTE_TEMP": os.path.join(scratch, "remote-tmp"),
            "ANSIBLE_RETRY_FILES_ENABLED": "false",
            "ANSIBLE_COLLECTIONS_PATH": os.path.join(scratch, "collections"),
            "ANSIBLE_COLLECTIONS_SCAN_SYS_PATH": "false",
            "ANSIBLE_NOCOLOR": "1",
            "PATH": bin_dir + os.pathsep + env.get("PATH", "/usr/bin:/bin"),
        })

        def run_playbook(*extra):
            return subprocess.run([ansible_playbook, "-i", inventory, playbook, *extra],
                                  env=env, cwd=scratch, capture_output=True, text=True, timeout=240)

        # Without report_dir: a clear message, and no host runs anything.
        r = run_playbook()
        check(r.returncode != 0, "the playbook ran without report_dir")
        check("report_dir is not set" in r.stdout, "no message on the missing report_dir:\n" + r.stdout)
        check(not os.path.exists(ran), "a host ran the program without report_dir")

        libm = loaded_library("libm.so.6")
        if not check(libm is not None, "this process has no libm.so.6 to copy"):
            return
        library = os.path.join(scratch, LIBRARY_NAME)
        shutil.copy(libm, library)
        child = subprocess.Popen([sys.executable, "-c", CHILD, library, CHILD_NAME],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if not check(child.stdout.readline() == "ready\n", "the child did not start"):
            return
        # An update writes the new file beside the old and renames it over.
        shutil.copy(libm, library + ".new")
        os.rename(library + ".new", library)

        # A relative report_dir, from where ansible-playbook was started.
        report = os.path.join(scratch, "report")
        r = run_playbook("-e", "report_dir=report")
        output = r.stdout + r.stderr
        # ansible-playbook's exit status for a run where a host failed.
        check(r.returncode == 2, f"ansible-playbook exited {r.returncode}:\n{output}")
        recap = dict(re.findall(r"^(\S+)\s*: ok=.*\bfailed=(\d+)", r.stdout, re.M))
        check(recap == {"through-path": "0", "through-variable": "0", "nothing-found": "0",
                        "half-broken": "1", "broken": "1"},
              f"play recap {recap}:\n{output}")
        check("drovik-dllinfo: broken" in r.stdout, "the failed host's message is not shown:\n" + r.stdout)
        # A failed host stops at the command that failed; the others run both.
        calls = []
        if os.path.exists(ran):
            with open(ran) as f:
                calls = sorted(f.read().splitlines())
        check(calls == ["stale --format json"] * 3 + ["verify --untrusted --format json"] * 2,
              f"the fixtures were run as {calls}")
        good = ["through-path", "through-variable"]
        # The stale rows of the host whose verify failed are kept.
        check_report(report, "stale", good, {"half-broken": HALF_ROW}, child.pid, library,
                     {"state": "replaced"})
        check_report(report, "untrusted", good, {}, child.pid, library, {"trust": "unowned"})
    finally:
        if child is not None:
            child.kill()
            child.wait()
        shutil.rmtree(scratch, ignore_errors=True)
    check(had_user_ansible or not os.path.exists(user_ansible), f"{user_ansible} was made")


if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
