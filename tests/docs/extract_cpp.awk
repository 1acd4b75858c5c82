# Copies the ```cpp blocks of a Markdown file, in order, into the file named by `out`, with
# #line markers so that a compile error points into the Markdown file.
BEGIN { printf "" > out }
/^```cpp[ \t]*$/ { inside = 1; printf "#line %d \"%s\"\n", FNR + 1, FILENAME > out; next }
/^```/ && inside { inside = 0; next }
inside { print > out }
