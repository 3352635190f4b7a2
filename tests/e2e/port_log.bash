# Reading the simulated port's log (--port-log), shared by the end-to-end
# scripts that check relay cards.

# One line per card byte written, ADDRESS:CONTROLBASE DATA, from the
# fourteen-write bus cycles of the log; key-contact reads (seven accesses
# starting on the data lines) are skipped.
card_writes() {  # card_writes LOG
  awk '
    skip > 0 { skip--; next }
    pos == 0 && $2 == "D" { skip = 6; next }
    {
      if (pos == 0) base = ($3 == "0B" || $3 == "09" || $3 == "0F") ? 8 : 0
      if (pos == 2) addr = $3
      if (pos == 8) data = $3
      if (++pos == 14) { print addr ":" base " " data; pos = 0 }
    }
    END { if (pos != 0) print "INCOMPLETE" }' "$1"
}
