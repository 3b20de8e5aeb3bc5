#!/usr/bin/env bash
# The guide's command examples, the cheap part: every packaging example (native, a few seconds) and
# the deploying examples marked quick (one silent install of the signed installer they make), in the
# test run's own copy of the clean prefix. `make test-guide` runs every example in a prefix of its own.
exec /usr/bin/python3 "$(dirname "$0")/guide_examples.py" --quick
