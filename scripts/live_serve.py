"""Starts `tavora serve --start` in a scratch folder for the measuring scripts beside it and
finds the address it prints."""
import os, re, subprocess, sys, time


def start(binary, pace, folder):
    """The running program and its address (no trailing slash); exits when none is printed."""
    # The program's terminal output goes to a file: a pipe nobody drains would stop it when full.
    terminal = open(os.path.join(folder, "terminal.txt"), "w")
    program = subprocess.Popen([binary, "serve", "--start", "--pace", pace, "--ui-port", "0"],
                               cwd=folder, stdout=terminal, stderr=subprocess.STDOUT)
    for _ in range(600):
        found = re.search(r"open (http://\S+)", open(terminal.name).read())
        if found:
            return program, found.group(1).rstrip("/")
        time.sleep(0.1)
    program.kill()
    sys.exit("the program printed no address")
