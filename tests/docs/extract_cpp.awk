# Copies the ```cpp blocks of a Markdown file, in order, into the file named by `out`, with
# #line markers so that a compile error points into the Markdown file. With `tag` set, only the
# blocks marked ```cpp TAG are copied; without it, only the unmarked ones.
BEGIN { printf "" > out }
/^```cpp/ && !inside {
    marker = $0
    sub(/^```cpp[ \t]*/, "", marker)
    sub(/[ \t]*$/, "", marker)
    inside = 1
    copying = marker == tag
    if (copying) printf "#line %d \"%s\"\n", FNR + 1, FILENAME > out
    next
}
/^```/ && inside { inside = 0; copying = 0; next }
copying { print > out }
