#!/usr/bin/perl
# groff breaks lines only at spaces, and Japanese text has none: marks a break point (\:) between
# every two Japanese characters of running text, so the Japanese pages fill their lines as the
# English ones do. Headings, the title line and the NAME section (which whatis and apropos read)
# are left as written. Reads standard input.
use utf8;
use strict;
use warnings;
binmode STDIN, ':utf8';
binmode STDOUT, ':utf8';
my $wide = qr/[\x{3000}-\x{30ff}\x{3400}-\x{9fff}\x{ff00}-\x{ffef}]/;
my $in_name = 0;
while (my $line = <STDIN>) {
    if ($line =~ /^\.(TH|SH|SS)\b/) {
        $in_name = $line =~ /^\.SH\s+"?(NAME|名前)"?\s*$/;
    } elsif (!$in_name) {
        $line =~ s/($wide)(?=$wide)/$1\\:/g;
    }
    print $line;
}
