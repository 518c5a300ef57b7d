#!/usr/bin/env bash
# Writes the seed inputs of one fuzz target into DIR: small valid files of the formats the
# target reads (JPEG and BMP files of every kind through ImageMagick when it is installed,
# RTF and texts written here), from which the fuzzer mutates its way into the odd corners.
#
#   fuzz/seeds.sh fuzz_jpeg build-fuzz/seeds/fuzz_jpeg
set -euo pipefail
target=${1:?usage: fuzz/seeds.sh TARGET DIR}
dir=${2:?usage: fuzz/seeds.sh TARGET DIR}
mkdir -p "$dir"

have_convert() { command -v convert >/dev/null 2>&1; }
# A small picture with edges and colours, the source of the image seeds.
picture() { convert -size "${1:-13x7}" gradient:red-blue -fill yellow -draw 'rectangle 2,2 5,4' "$2"; }

text() { printf '%s' "$2" >"$dir/$1"; }
# Bytes written by printf's escapes (\xHH), which can hold zero bytes.
bytes() { printf -- "$2" >"$dir/$1"; }

case "$target" in
  fuzz_jpeg)
    if have_convert; then
      picture 13x7 "$dir/baseline.jpg"
      convert "$dir/baseline.jpg" -quality 30 "$dir/q30.jpg"
      convert "$dir/baseline.jpg" -interlace JPEG "$dir/progressive.jpg"
      convert "$dir/baseline.jpg" -colorspace Gray "$dir/grey.jpg"
      convert "$dir/baseline.jpg" -colorspace CMYK "$dir/cmyk.jpg"
      convert "$dir/baseline.jpg" -sampling-factor 2x2 "$dir/subsampled.jpg"
      convert "$dir/baseline.jpg" -define jpeg:restart-interval=1 "$dir/restart.jpg"
    fi
    ;;
  fuzz_bmp)
    if have_convert; then
      picture 13x7 "$dir/source.png"
      convert "$dir/source.png" -type Bilevel BMP3:"$dir/1bit.bmp"
      convert "$dir/source.png" -colors 16 -type Palette BMP3:"$dir/4bit.bmp"
      convert "$dir/source.png" -colors 200 -type Palette BMP3:"$dir/8bit.bmp"
      convert "$dir/source.png" -colors 200 -type Palette -compress RLE BMP3:"$dir/rle8.bmp"
      convert "$dir/source.png" -colors 16 -type Palette -compress RLE BMP3:"$dir/rle4.bmp"
      convert "$dir/source.png" -define bmp:subtype=RGB565 BMP:"$dir/16bit.bmp"
      convert "$dir/source.png" BMP3:"$dir/24bit.bmp"
      convert "$dir/source.png" -alpha on BMP:"$dir/32bit.bmp"
      convert "$dir/source.png" -flip BMP2:"$dir/os2.bmp"
      rm "$dir/source.png"
    fi
    ;;
  fuzz_rtf)
    text plain.txt $'one line\r\ntwo\ttabs\r\n'
    text styles.rtf '{\rtf1\ansi{\fonttbl{\f0 Arial;}{\f1\froman Times New Roman;}}{\colortbl;\red255\green0\blue0;}\f0\fs24 plain {\b bold} {\i italic \ul under\ulnone} \strike s\strike0\par \cf1\f1 red\line next\tab tab \u8364?\'"'"'e9\par}'
    text nested.rtf '{\rtf1{{{{{{{{deep}}}}}}}}{\*\unknown skipped}{\stylesheet{\s0 Normal;}}{\info{\title t}}\qc centred\par\qr right}'
    text table.rtf '{\rtf1\trowd\cellx1000\cellx2000\intbl a\cell b\cell\row\pard after\par}'
    ;;
  fuzz_placeholders)
    text page $'\x80Page <%Pg#%> of <%PgCnt%> on <%ShortDate%> <%LongTime%>'
    text info $'\x01<%Title%> by <%AUTHOR%>, <%Creator%>: <%subject%>'
    text own $'\x01<%Total%> and <%total%> <%%> <%a<%b%> %>'
    text double $'\x02<%x%><%y%>'
    ;;
  fuzz_commandline)
    # Arguments separated by NUL bytes; the last ones are names that are no UTF-8.
    bytes render 'a.emf\0-o\0out\0--scale=2\0-j4\0-qr\0--\0-x.emf\0A.EMF\0dir/a.emf'
    bytes values '--quality\0100\0--dpi=300\0--background=#ff00aa\0--chroma\0444\0--format=png\0-\0-o\0-'
    bytes poster '--photo=\xff\xfe.jpg\0--out\0/tmp/\xe9t\xe9\0--format\0png\0-v'
    bytes names 'x\0\xed\xa0\x80.emf\0.emf\0..\0a/\0a.b.emf\0a-2.emf\0a.emf\0a.emf'
    ;;
  fuzz_pagerange)
    text simple '1,3,5-12'
    text blanks ' 2 4 , "7 8" ,,007'
    text odd '3-,-3,1-2-3,5-2,a1,1;2,99999999999'
    ;;
  fuzz_commatext)
    text comma 'a,b c,"d, e","f""g",,'
    text delimited $';\'x;\'y z\';\'\';;w'
    ;;
  fuzz_layout)
    bytes words '\x0a\x02\x02\x20\x10\x07\x03\x05The quick brown fox jumps over the lazy dog.\r\nA second line, and a long word: Donaudampfschifffahrt'
    bytes narrow '\x30\xf0\xf0\x01\x01\x0e\x81\x7fwrap me in a box far too small for me'
    bytes tabs '\x05\x00\x00\x7f\x7f\x01\x00\x00a\tb\tc\n\n\nd e f g h i j k l m n o p'
    # A text of the longest a run tries (128 KiB), long words and many short lines.
    { printf '\x0a\x00\x00\x7f\x7f\x07\x01\x0f'; for _ in $(seq 2600); do printf 'lorem ipsum dolor sit amet Donaudampfschifffahrt\r\n'; done; } >"$dir/long"
    ;;
  fuzz_textfile)
    bytes utf8 'caf\xc3\xa9 \xe2\x82\xac\r\nsecond\rthird\n'
    bytes utf8-bom '\xef\xbb\xbfmarked\r\n'
    bytes utf16le '\xff\xfeh\x00i\x00\r\x00\n\x00'
    bytes utf16be '\xfe\xff\x00h\x00i'
    bytes ansi 'na\xefve \x80 \xe9t\xe9\n'
    text rtf $'{\\rtf1 a\\par b}'
    # A megabyte: many short paragraphs, as text and as RTF.
    for _ in $(seq 50000); do printf 'line %s\r\n' "$RANDOM"; done >"$dir/many-lines"
    { printf '{\\rtf1 '; for _ in $(seq 50000); do printf '\\par %s ' "$RANDOM"; done; printf '}'; } >"$dir/many-paragraphs.rtf"
    ;;
  fuzz_dialogfields)
    text defaults $'100\n96\n1\n1\n1-3,5'
    text bounds $'1\n2147483647\n1E-5\n1.5E-6\n'
    text refused $'101\n0\n-1\n0.0\n7'
    text odd $' +7 \n2147483648\n4.94065645841247E-324\n1e309\n-'
    text signs $'+\n-0\n.5\n5.\nINF'
    ;;
  fuzz_emf | *) ;;  # the sample metafiles and the regression inputs are its seeds
esac
