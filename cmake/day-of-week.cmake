# SPDX-License-Identifier: MIT
# The English names that changelogs give a date: day_of_week(YEAR MONTH
# DAY RESULT), by Zeller's congruence, and the months, January first.
# Included by the .deb's and the RPM's changelogs, which both date NEWS.md's
# headings so.
function(day_of_week year month day result)
  if(month LESS 3)
    math(EXPR month "${month} + 12")
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR index "(${day} + (13 * (${month} + 1)) / 5 + ${year} % 100 + (${year} % 100) / 4 + (${year} / 100) / 4 + 5 * (${year} / 100)) % 7")
  set(days Sat Sun Mon Tue Wed Thu Fri)
  list(GET days ${index} name)
  set(${result} ${name} PARENT_SCOPE)
endfunction()

set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
