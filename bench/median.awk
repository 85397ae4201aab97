# SPDX-License-Identifier: MIT
# The median of the numbers that it reads, one a line, sorted: the middle
# one, or the mean of the two in the middle of an even count.
#   sort -g TIMES | awk -f bench/median.awk
{ t[NR] = $1 }
END { print NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }
