#!/usr/bin/perl
# groff breaks lines only at spaces, and Japanese text has none: marks a break point (\:) between
# two Japanese characters of running text, so the Japanese pages fill their lines as the English ones
# do, with the rules of Japanese line breaking: no break before a mark that may not begin a line
# (closing brackets and punctuation, the prolonged sound mark, small kana, iteration marks, the wave
# dash), none after one that may not end a line (opening brackets). A Japanese page is set without
# hyphenation: Japanese is not hyphenated, and the words in Latin letters there are names and
# options, which must not be cut. Headings, the title line and the NAME section (which whatis
# and apropos read) are left as written. Reads standard input.
use utf8;
use strict;
use warnings;
binmode STDIN, ':utf8';
binmode STDOUT, ':utf8';

my $wide = qr/[\x{3000}-\x{30ff}\x{31f0}-\x{31ff}\x{3400}-\x{9fff}\x{f900}-\x{faff}\x{ff00}-\x{ffef}]/;

# May not begin a line.
my $no_break_before = qr/[
    \x{3001}\x{3002}\x{ff0c}\x{ff0e}\x{ff1a}\x{ff1b}\x{ff1f}\x{ff01}\x{30fb}   # 、。，．：；？！・
    \x{ff61}\x{ff64}\x{ff65}                                                  # half-width ｡､･
    \x{ff09}\x{3015}\x{ff3d}\x{ff5d}\x{3009}\x{300b}\x{300d}\x{300f}\x{3011}  # ）〕］｝〉》」』】
    \x{3017}\x{3019}\x{301f}\x{ff63}                                          # 〗〙〟 half-width ｣
    \x{30fc}\x{ff70}                                                          # ー, half-width ｰ
    \x{3041}\x{3043}\x{3045}\x{3047}\x{3049}\x{3063}\x{3083}\x{3085}\x{3087}  # ぁぃぅぇぉっゃゅょ
    \x{308e}\x{3095}\x{3096}                                                  # ゎゕゖ
    \x{30a1}\x{30a3}\x{30a5}\x{30a7}\x{30a9}\x{30c3}\x{30e3}\x{30e5}\x{30e7}  # ァィゥェォッャュョ
    \x{30ee}\x{30f5}\x{30f6}\x{31f0}-\x{31ff}                                 # ヮヵヶ, ㇰ…ㇿ
    \x{ff67}-\x{ff6f}                                                         # half-width ｧ…ｯ
    \x{309d}\x{309e}\x{30fd}\x{30fe}\x{3005}\x{303b}                          # ゝゞヽヾ々〻
    \x{301c}\x{ff5e}\x{30a0}\x{309b}\x{309c}                                  # 〜～゠゛゜
]/x;

# May not end a line.
my $no_break_after = qr/[
    \x{ff08}\x{3014}\x{ff3b}\x{ff5b}\x{3008}\x{300a}\x{300c}\x{300e}\x{3010}  # （〔［｛〈《「『【
    \x{3016}\x{3018}\x{301d}\x{ff62}                                          # 〖〘〝 half-width ｢
]/x;

# A character followed by the next one, with a break point between them where one is allowed.
sub Between {
    my ($before, $after) = @_;
    return $before if $before =~ $no_break_after || $after =~ $no_break_before;
    return "$before\\:";
}

my @lines = <STDIN>;
# A Japanese page names its NAME section so.
my $japanese = grep { /^\.SH\s+"?名前"?\s*$/ } @lines;
my $in_name = 0;
for my $line (@lines) {
    if ($line =~ /^\.(TH|SH|SS)\b/) {
        $in_name = $line =~ /^\.SH\s+"?(NAME|名前)"?\s*$/;
        print $line;
        print ".nh\n" if $japanese && $line =~ /^\.TH\b/;
        next;
    }
    $line =~ s/($wide)(?=($wide))/Between($1, $2)/ge unless $in_name;
    print $line;
}
