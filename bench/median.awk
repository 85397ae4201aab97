# SPDX-License-Identifier: MIT
# The median of the numbers that it reads, any number of them a line, in
# any order: the middle one, or the mean of the two in the middle of an
# even count. It sorts them itself, as numbers.
#   awk -f bench/median.awk <<<"TIMES"
{ for (f = 1; f <= NF; f++) t[++n] = $f + 0 }
END {
  # Insertion sort: a lister has tens of times.
  for (i = 2; i <= n; i++)
    for (j = i; j > 1 && t[j - 1] > t[j]; j--) { s = t[j]; t[j] = t[j - 1]; t[j - 1] = s }
  print n % 2 ? t[(n + 1) / 2] : (t[n / 2] + t[n / 2 + 1]) / 2
}
