#!/usr/bin/env bash
# The manual pages as `man` shows them. A Japanese page wraps as Japanese text does at every width
# from 60 to 120 columns: no line begins with a mark that may not begin one (closing brackets and
# punctuation, the prolonged sound mark, small kana in full and half width) and none ends with an
# opening bracket. A dense paragraph, run through the same line-break rules, shows the same at narrow
# widths, where most break points are tried, and that nothing is lost or overflows. The English page
# names the window's buttons in a form every locale shows.
set -euo pipefail
: "${PICTOVERT_BINARY_DIR:?the build folder, set by CTest}"
: "${PICTOVERT_SOURCE_DIR:?the source folder, set by CTest}"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Shows page $1 with lines of $2 columns, formatted as `man` formats it for a UTF-8 terminal, as
# plain text. In a UTF-8 locale, as `man` runs for a reader of Japanese: groff counts a wide
# character as two columns only there, and without a locale (a bare CI environment) it fills lines
# as if each took one.
show() {
    preconv -e UTF-8 "$1" | LC_ALL=C.UTF-8 groff -man -Tutf8 -rLL="$2"n -P-cbou 2>"$tmp/groff.log" ||
        fail "groff cannot show $1: $(cat "$tmp/groff.log")"
}

# Prints the lines of standard input that break Japanese line breaking, each with its number; with a
# width as $1, also those wider than that many columns (a wide character takes two).
bad_lines() {
    perl -CSDA -Mutf8 -ne '
        BEGIN { $width = shift @ARGV // 0 }
        chomp;
        my $text = s/^\s+//r;
        my $columns = 0;
        $columns += /\p{East_Asian_Width=Wide}|\p{East_Asian_Width=Fullwidth}/ ? 2 : 1 for split //;
        print "$.: begins with a forbidden mark: $_\n"
            if $text =~ /^[、。，．・：；？！）〕］｝〉》」』】ーｰぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ｡､･｣ｧｨｩｪｫｬｭｮｯ]/;
        print "$.: ends with an opening bracket: $_\n" if /[（〔［｛〈《「『【｢]\s*$/;
        print "$.: $columns columns: $_\n" if $width && $columns > $width;
    ' "$@"
}

# 1. The Japanese pages, as built.
pages=("$PICTOVERT_BINARY_DIR"/data/man/ja/*.1)
[ -f "${pages[0]}" ] || fail "no Japanese manual pages in $PICTOVERT_BINARY_DIR/data/man/ja"
for page in "${pages[@]}"; do
    for width in $(seq 60 120); do
        found=$(show "$page" "$width" | bad_lines)
        [ -z "$found" ] || fail "$(basename "$page") at $width columns:"$'\n'"$found"
    done
done
echo "-- ${#pages[@]} Japanese pages wrap well at 60 to 120 columns"

# 2. A paragraph thick with marks that may not begin or end a line, at 20 to 60 columns.
paragraph="チェックしたファイルは、ショートカットのフォルダーへコピーします。「変換」（ヘンカン）を押すと、\
キャッシュ・メモリーを使い、ｷｬｯｼｭのﾌｧｲﾙもまとめて処理します！ジョッキー、ミュージック、ヴァイオリン、\
フィルム、ちょっと、ぎゅっと、クヮルテット、一ヵ所、人々、ウィーン〜パリ。「ァ」（ィ）『ゥ』【ェ】ォ。"
cat >"$tmp/dense.1.in" <<PAGE
.TH DENSE 1 2026-01-01 "Pictovert" "ユーザーコマンド"
.SH 名前
dense \- 行分割の試験
.SH 説明
$paragraph
PAGE
perl "$PICTOVERT_SOURCE_DIR/data/man/line-breaks.pl" <"$tmp/dense.1.in" >"$tmp/dense.1"
for width in $(seq 20 60); do
    show "$tmp/dense.1" "$width" >"$tmp/dense.txt"
    # The paragraph's lines: after the heading, before the footer.
    sed -n '/^説明/,/^$/p' "$tmp/dense.txt" | sed '1d;/^$/d' >"$tmp/body.txt"
    found=$(bad_lines "$width" "$tmp/body.txt")
    [ -z "$found" ] || fail "the dense paragraph at $width columns:"$'\n'"$found"
    shown=$(tr -d ' \n' <"$tmp/body.txt")
    [ "$shown" = "$paragraph" ] || fail "the dense paragraph at $width columns lost or changed text: $shown"
done
echo "-- a dense paragraph wraps well at 20 to 60 columns"

# 3. The English page names each button by its romanised name, and by its caption where the
#    locale can show Japanese; in an ASCII locale no empty quotation marks are left where the
#    caption was.
english=$PICTOVERT_BINARY_DIR/data/man/pictovert.1
if [ -f "$english" ]; then
    ascii=$(MANWIDTH=200 LC_ALL=C man -l "$english" 2>/dev/null)
    utf8=$(show "$english" 200)
    for button in "Henkan 変換" "Tsuika 追加" "Sakujo 削除"; do
        read -r name caption <<<"$button"
        grep -q "$name" <<<"$ascii" || fail "the English page under LANG=C does not name $name"
        grep -q "$name “$caption”" <<<"$utf8" || fail "the English page in UTF-8 does not show $name “$caption”"
    done
    ! grep -nE '""|\(\s*\)' <<<"$ascii" || fail "the English page under LANG=C shows empty quotation marks"
    echo "-- the English page names the buttons in every locale"
fi
