#!/usr/bin/perl
# Compares one run of Wine's d3d9 tests with the library in front against Wine's d3d9 alone in the
# same session (scripts/conformance.sh). Arguments: RUN (library or scripts), the list of expected
# differences, Wine alone's output, the run's output. Prints the result for the table on its first
# line, then the report; exits 1 when the run differs in a way the list does not accept:
# - a failure occurs more often than in Wine alone's run, and neither its message is one Wine
#   alone prints at that line nor the list gives it there;
# - every line of a "some" entry fails;
# - a test function executes or skips a different number of checks than in Wine alone's run,
#   and the list does not give that function;
# - the checks outside the test functions differ in number.
use strict;
use warnings;

my ($run, $list_file, $wine_out, $run_out) = @ARGV;
die "usage: $0 RUN LIST WINE_OUT RUN_OUT\n" unless defined $run_out;

# A failure's key: its place, its kind and its message with every number turned into '#' (so that
# addresses and timings compare equal from run to run), except the result code after "hr": a code
# is what a caller acts on, so an error code where Wine alone says "not yet" is a new failure.
sub message_key {
    my ($msg) = @_;
    $msg =~ s/(\bhr\s*=?\s*)?([0-9A-Fa-fx.]*[0-9][0-9A-Fa-fx.]*)/defined $1 ? "$1$2" : "#"/ge;
    return $msg;
}

# What one output holds: failures by key with their count, the messages at each place, the
# counts of each test function, the summary line and the skip lines.
sub read_output {
    my ($path) = @_;
    my %out = (failures => {}, messages => {}, functions => {}, order => [], skips => {});
    open(my $fh, '<', $path) or return \%out;
    while (my $line = <$fh>) {
        $line =~ s/\r?\n\z//;
        if ($line =~ /^(\w+\.c):(\d+): (Test failed|Test succeeded inside todo block): (.*)$/) {
            my ($place, $kind, $msg) = ("$1:$2", $3, message_key($4));
            $out{failures}{"$place: $kind: $msg"}++;
            $out{messages}{$place}{$msg} = 1;
        } elsif ($line =~ /^(\w+\.c):\d+: Tests skipped: (.*)$/) {
            $out{skips}{"$1: " . message_key($2)}++;
        } elsif ($line =~ /^conformance: (\w+) (\w+): (?:(\d+) executed, (\d+) skipped|(left out))$/) {
            my $name = "$1.c:$2";
            push @{$out{order}}, $name unless $out{functions}{$name};
            $out{functions}{$name} = defined $5 ? {left_out => 1, executed => 0, skipped => 1}
                                                : {executed => $3, skipped => $4};
        } elsif ($line =~ /^[0-9a-f]+:(\w+): (\d+) tests executed \(\d+ marked as todo, \d+ as flaky, \d+ failures?\), (\d+) skipped\./) {
            $out{summary} = {executed => $2, skipped => $3};
        }
    }
    close($fh);
    return \%out;
}

# The list's entries that apply to this run.
my (@entries, %count_entries);
open(my $lfh, '<', $list_file) or die "conformance: cannot read $list_file\n";
while (my $line = <$lfh>) {
    chomp $line;
    next if $line =~ /^\s*(#|$)/;
    my ($head, $message, $reason) = split /\s+\|\s+/, $line, 3;
    die "conformance: expected_differences.txt: no reason in '$line'\n" unless defined $reason && $reason =~ /\S/;
    my ($scope, $some, $places) = $head =~ /^(library|scripts)\s+(some\s+)?(\S+)$/
        or die "conformance: expected_differences.txt: cannot read '$head'\n";
    next if $scope eq 'scripts' && $run ne 'scripts';
    if ($places =~ /^(\w+\.c):([A-Za-z_]\w*)$/) {
        die "conformance: expected_differences.txt: a function's entry has the message 'counts'\n" unless $message eq 'counts';
        $count_entries{$places} = $reason;
        next;
    }
    my ($file, $lines) = $places =~ /^(\w+\.c):([\d,-]+)$/
        or die "conformance: expected_differences.txt: cannot read the place '$places'\n";
    my @ranges = map { /^(\d+)-(\d+)$/ ? [$1, $2] : /^(\d+)$/ ? [$1, $1] : die "conformance: bad line '$_'\n" } split /,/, $lines;
    my $pattern = join('.*', map { quotemeta } split(/\*/, $message, -1));
    push @entries, {file => $file, ranges => \@ranges, regex => qr/^$pattern$/, some => defined $some,
                    text => "$file:$lines", failed => {}};
}
close($lfh);

sub covers {
    my ($e, $file, $line) = @_;
    return $e->{file} eq $file && grep { $line >= $_->[0] && $line <= $_->[1] } @{$e->{ranges}};
}

my $wine = read_output($wine_out);
my $mine = read_output($run_out);
my (@new, @problems, %seen);

for my $key (sort keys %{$mine->{failures}}) {
    my ($file, $line, $msg) = $key =~ /^(\w+\.c):(\d+): [^:]+: (.*)$/;
    my @here = grep { covers($_, $file, $line) } @entries;
    my ($entry) = grep { $msg =~ $_->{regex} } @here;
    $entry->{failed}{$line} = 1 if $entry;
    my ($n, $m) = ($mine->{failures}{$key}, $wine->{failures}{$key} // 0);
    next if $n <= $m;
    # A listed line accepts the messages the list gives there and those Wine alone prints there.
    if (@here && ($entry || $wine->{messages}{"$file:$line"}{$msg})) {
        $seen{$entry ? $entry->{text} : "$file:$line"} = 1;
        next;
    }
    push @new, "  $key" . ($m ? " ($n times, Wine alone $m)" : ($n > 1 ? " ($n times)" : ""));
}
for my $e (grep { $_->{some} } @entries) {
    my @lines = map { $_->[0] .. $_->[1] } @{$e->{ranges}};
    push @problems, "every line of $e->{text} failed (accepted only while some of them pass)"
        if @lines == grep { $e->{failed}{$_} } @lines;
}

# Test functions, in the order Wine alone ran them.
my ($count_diffs, @listed_counts, @left_out) = (0);
my %sum = (wine => {executed => 0, skipped => 0}, mine => {executed => 0, skipped => 0});
for my $name (@{$wine->{order}}) {
    my ($w, $r) = ($wine->{functions}{$name}, $mine->{functions}{$name});
    $sum{wine}{$_} += $w->{$_} for qw(executed skipped);
    next unless $r;
    $sum{mine}{$_} += $r->{$_} for qw(executed skipped);
    if ($r->{left_out} && !$w->{left_out}) {  # left out of this run by left_out.txt
        push @left_out, "$name ($w->{executed} executed, $w->{skipped} skipped on Wine alone)";
        next;
    }
    next if $r->{executed} == $w->{executed} && $r->{skipped} == $w->{skipped};
    my $what = "$name: $r->{executed} executed, $r->{skipped} skipped (Wine alone $w->{executed}, $w->{skipped})";
    if ($count_entries{$name}) {
        push @listed_counts, $name;
    } else {
        push @problems, $what;
        $count_diffs++;
    }
}
for my $name (@{$mine->{order}}) {
    next if $wine->{functions}{$name};
    push @problems, "$name ran, but not on Wine's d3d9 alone";
    $count_diffs++;
}
# A run that did not reach every function has crashed, which is reported: its totals say no more.
my $complete = !grep { !$mine->{functions}{$_} } @{$wine->{order}};
if ($complete && $mine->{summary} && $wine->{summary}) {
    for my $what (qw(executed skipped)) {
        my $outside_wine = $wine->{summary}{$what} - $sum{wine}{$what};
        my $outside_mine = $mine->{summary}{$what} - $sum{mine}{$what};
        next if $outside_mine == $outside_wine;
        push @problems, "$what outside the test functions: $outside_mine (Wine alone $outside_wine)";
        $count_diffs++;
    }
}
if (@problems || $count_diffs) {
    my @skip_keys = grep { ($mine->{skips}{$_} // 0) != ($wine->{skips}{$_} // 0) }
                    sort(keys %{{%{$mine->{skips}}, %{$wine->{skips}}}});
    push @problems, map { "  skip line $_: " . ($mine->{skips}{$_} // 0) . " times (Wine alone " . ($wine->{skips}{$_} // 0) . ")" } @skip_keys;
}

my @result;
push @result, scalar(@new) . " new failure line(s)" if @new;
push @result, "$count_diffs count difference(s)" if $count_diffs;
push @result, "a group failed entirely" if grep { /^every line of/ } @problems;
print @result ? join('; ', @result) : 'ok', "\n";
print "failure lines that neither Wine's d3d9 alone nor the expected differences have:\n", join("\n", @new), "\n" if @new;
print "$_\n" for @problems;
my @seen = ((sort { $a cmp $b } keys %seen), @listed_counts);
print "listed differences seen: @seen\n" if @seen;
print "left out of this run: @left_out\n" if @left_out;
my @gone = grep { !$mine->{failures}{$_} } sort keys %{$wine->{failures}};
print "failing on Wine's d3d9 alone only:\n", join("\n", map { "  $_" } @gone), "\n" if @gone && $mine->{summary};
exit(@result ? 1 : 0);
