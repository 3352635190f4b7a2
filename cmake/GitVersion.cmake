# Run at every build (cmake -P): the version of this tree, from git, into
# the console's --version, the package's version and its Debian changelog.
# A tag vX.Y.Z on the commit gives X.Y.Z; commits after it X.Y.Z+N.gHASH; a
# tree without a tag BASE+gitDATE.TIME.HASH, the commit's own date (UTC), so
# that every newer commit is a newer package and installing it upgrades.
# Uncommitted changes add ".dirty". Without git (a source copy): BASE.
# Files are rewritten only when their contents change, so an unchanged
# version relinks nothing.
#   -DSOURCE_DIR= -DOUT_DIR= -DBASE_VERSION= -DMAINTAINER=
set(ENV{TZ} UTC)
set(ENV{LC_ALL} C)
function(git out)
  execute_process(COMMAND git -C "${SOURCE_DIR}" ${ARGN}
    OUTPUT_VARIABLE text OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    set(text "")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(version "${BASE_VERSION}")
set(date "")
git(hash rev-parse --short=7 HEAD)
if(hash)
  git(described describe --tags --long --match "v[0-9]*")
  if(described MATCHES "^v(.+)-([0-9]+)-g([0-9a-f]+)$")
    if(CMAKE_MATCH_2 EQUAL 0)
      set(version "${CMAKE_MATCH_1}")
    else()
      set(version "${CMAKE_MATCH_1}+${CMAKE_MATCH_2}.g${CMAKE_MATCH_3}")
    endif()
  else()
    git(stamp log -1 --format=%cd --date=format-local:%Y%m%d.%H%M%S)
    set(version "${BASE_VERSION}+git${stamp}.${hash}")
  endif()
  git(changes status --porcelain --untracked-files=no)
  if(changes)
    set(version "${version}.dirty")
  endif()
  git(date log -1 --format=%cD)
endif()
if(NOT date)
  string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
# The Debian revision: the package is built from this tree as it is.
set(debian "${version}-1")

function(write_if_changed path text)
  if(EXISTS "${path}")
    file(READ "${path}" old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${text}")
endfunction()

file(MAKE_DIRECTORY "${OUT_DIR}/generated")
write_if_changed("${OUT_DIR}/generated/OrgueVersion.h" "#define ORGUE_VERSION \"${version}\"\n")
write_if_changed("${OUT_DIR}/orgue-version.cmake"
  "set(ORGUE_VERSION \"${version}\")\nset(ORGUE_DEB_VERSION \"${debian}\")\n")

if(hash)
  set(what "Construit depuis le commit ${hash}.")
else()
  set(what "Construit hors de git.")
endif()
set(changelog "orgue (${debian}) unstable; urgency=medium\n\n  * ${what}\n\n -- ${MAINTAINER}  ${date}\n")
# gzip -n: no name nor time in the header, the same bytes at every build.
set(previous "")
if(EXISTS "${OUT_DIR}/changelog.Debian")
  file(READ "${OUT_DIR}/changelog.Debian" previous)
endif()
if(NOT previous STREQUAL changelog OR NOT EXISTS "${OUT_DIR}/changelog.Debian.gz")
  file(WRITE "${OUT_DIR}/changelog.Debian" "${changelog}")
  execute_process(COMMAND gzip -9nf "${OUT_DIR}/changelog.Debian" COMMAND_ERROR_IS_FATAL ANY)
  file(WRITE "${OUT_DIR}/changelog.Debian" "${changelog}")
endif()
